// The front end's exit statuses and its error messages, in one place.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "store/store_error.h"

namespace host {

// Exit statuses of both front ends beside the program's own exit codes
// (drvclone: 0 done or F3, 1 aborted; flpimage: 0 completed, 1 failed; or
// any other code the program gives).
enum ExitStatus : int {
  ExitRefused = 2,
  ExitKeysRanOut = 3,
  ExitMachineFailure = 4,
  ExitFlushFailed = 5,
  ExitWritesLost = 6,
  ExitOutputFailed = 7,
  ExitSignalBase = 128,
  ExitProgramCode = -1,  // a table's row for the DOS program's own codes
};

// What each status means: one table for each program, which its --help
// prints.
struct ExitStatusMeaning {
  int status;  // ExitSignalBase stands for 128+N, ExitProgramCode for 0-255
  const char *meaning;
};
inline constexpr ExitStatusMeaning DrvcloneExitStatuses[] = {
    {0, "the program ran to its end, or F3 ended it"},
    {1, "the program was aborted (Esc, N, or a refusal of its own)"},
    {ExitRefused, "refused before the machine started; nothing written"},
    {ExitKeysRanOut,
     "no terminal, and --keys ran out while the program waited"},
    {ExitMachineFailure, "the virtual PC could not go on"},
    {ExitFlushFailed,
     "an image or device could not be flushed to stable storage, or the "
     "maps of --map could not be written"},
    {ExitWritesLost,
     "writes did not reach a drive (sectors the device refused, a full disk "
     "or the file-size limit, a file cut short or holes made in it by "
     "another program); their count, the first sector and the cause on "
     "standard error"},
    {ExitOutputFailed,
     "an output asked for could not be written (the file of --screen or "
     "--screenshot, or --help or --version on standard output) where the "
     "run would have ended 0; the drives were flushed all the same"},
    {ExitSignalBase,
     "stopped by signal N (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, "
     "SIGPIPE), every drive flushed"},
};
inline constexpr ExitStatusMeaning FlpimageExitStatuses[] = {
    {0, "the operation completed, or Esc ended the program at a question"},
    {1,
     "the operation failed (a bad or missing floppy, no image file, an image "
     "file that could not be written), or Esc stopped a pass"},
    {ExitRefused, "refused before the machine started; nothing written"},
    {ExitKeysRanOut,
     "no terminal, and --keys ran out while the program waited"},
    {ExitMachineFailure, "the virtual PC could not go on"},
    {ExitFlushFailed,
     "a floppy image or device, or the files the program wrote in DIR, "
     "could not be flushed to stable storage"},
    {ExitWritesLost,
     "writes did not reach a floppy (sectors the device refused, a full "
     "disk or the file-size limit, a file cut short or holes made in it by "
     "another program); their count, the first sector and the cause on "
     "standard error"},
    {ExitOutputFailed,
     "an output asked for could not be written (the file of --screen or "
     "--screenshot, or --help or --version on standard output) where the "
     "run would have ended 0; the floppies were flushed all the same"},
    {ExitSignalBase,
     "stopped by signal N (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, "
     "SIGPIPE), every floppy and DIR's files flushed"},
};

// A status as the tables name it: "2", or "128+N" for ExitSignalBase.
std::string ExitStatusName(const ExitStatusMeaning &m);
// One status of a table: "  2      refused ...\n".
std::string ExitStatusLine(const ExitStatusMeaning &m);

// The exit statuses of table, one a line, as --help shows them.
template <size_t N>
std::string ExitStatusText(const ExitStatusMeaning (&table)[N]) {
  std::string text;
  for (const ExitStatusMeaning &m : table) text += ExitStatusLine(m);
  return text;
}

// An error number as the error it is.
std::error_code ErrorOf(int errorNumber);

// The floppy types' names as a list: "360K, 720K, 1.2M or 1.44M".
std::string FloppyTypeNames();

// Messages, each one line without the program's name.
namespace message {
std::string UnknownOption(const std::string &option);
std::string MissingValue(const std::string &option);
std::string OptionTwice(const std::string &option);
std::string DemoWithDrives();
std::string BadKeys(const std::string &error);
std::string BadIde(const std::string &value);
std::string BadGeometry(const std::string &argument, const std::string &why);
std::string NeedsGeometry(const std::string &path);
std::string ReadOnlyMissing(const std::string &path);
// path names an existing file and then suffix, which is no drive's.
std::string UnknownDriveSuffix(const std::string &path,
                               const std::string &suffix);
std::string UnknownFloppySuffix(const std::string &path,
                                const std::string &suffix);
// argument has ":ro" before its geometry or type; order: how to write it
// ("PATH:C/H/S:ro").
std::string SuffixesOutOfOrder(const std::string &argument,
                               const std::string &order);
std::string TooSmall(const std::string &path, uint64_t size);
std::string CannotOpen(const std::string &path, const std::string &why);
std::string CannotOpen(const std::string &path, std::error_code error);
// store::OpenImage refused path.
std::string CannotOpen(const std::string &path, const store::StoreError &error);
// Opening for writing was refused: names the fix, ":ro", where the error
// is one a read-only medium gives.
std::string CannotOpenForWriting(const std::string &path,
                                 std::error_code error);
std::string CannotWrite(const std::string &path, std::error_code error);
std::string UnexpectedArgument(const std::string &argument);
std::string TakesNoValue(const std::string &option);
std::string Ambiguous(const std::string &option);
std::string NotADrive(const std::string &path);
std::string SameMedium(const std::string &path0, const std::string &path1);
std::string InUse(const std::string &path);
std::string BacksLoopDevice(const std::string &path, const std::string &loop);
std::string LinkToNothing(const std::string &path);
std::string ScreenIsADrive(const std::string &path);
std::string OutputsOneFile(const std::string &a, const std::string &b);
std::string ScreenNotAFile(const std::string &path);
std::string LockedByAnother(const std::string &file);
// file is name (TAVO-IMG.FIL or ZO.INI) of a folder a running flpimage
// holds.
std::string InHeldFolder(const std::string &file, const std::string &name);
// An output file of flpimage ("--screen FILE") that is what (its image
// file, its settings file) of --dir.
std::string OutputIsFolderFile(const std::string &output,
                               const std::string &what);
std::string WritesLost(const std::string &path, uint64_t count, uint64_t first);
// /LCD or /LCDOFF given, and folder (--dir) has no ZO.INI.
std::string SwitchWithoutSettings(const std::string &folder);
// The "x" sectors of flpimage's pass over the floppy at path.
std::string SectorsUnreadable(const std::string &path, uint64_t count,
                              uint64_t first);
// what another program did ("PATH: cut short ... during the run") and the
// sectors it took: runs of first sector and count, the first few named.
std::string MediumChanged(
    const std::string &what,
    const std::vector<std::pair<uint64_t, uint64_t>> &runs);
std::string UnusedImageRemoved(const std::string &path);
std::string RecreatingDemo();
std::string KeysRanOut();
// The terminal is columns x rows; the program needs needColumns x needRows.
std::string NeedsRoom(int needColumns, int needRows, int columns, int rows);
std::string FlushFailed(const std::string &why);
// What failed in the store opened at path (BackingStore::Path), in words:
// "PATH: why"; an access outside the store names no path.
std::string StoreFailure(const std::string &path,
                         const store::StoreError &error);
// why: "PATH: reason" of the virtual PC's store of the DOS attributes.
std::string AttributesNotSaved(const std::string &why);
// Geometry problems, each the why of BadGeometry.
std::string GeometryForm();
std::string CylindersOutOfRange();
std::string HeadsOutOfRange();
std::string SectorsOutOfRange();
std::string NoPath(const std::string &argument);
std::string NoSuchFloppyType(const std::string &argument);
std::string NoFloppyPath(const std::string &argument);
std::string EmptyDriveLocked(const std::string &argument);
std::string LockedFloppyMissing(const std::string &path);
std::string NeedsFloppyType(const std::string &path);
std::string NoFloppySize(const std::string &path, uint64_t size);
std::string SameFloppy(const std::string &path0, const std::string &path1);
std::string TailTooLong(size_t length, size_t limit);
std::string ProgramsFileNotAFile(const std::string &path);
std::string DirNotAFolder(const std::string &folder);
std::string DirInUse(const std::string &folder);
std::string FloppyIsTheImageFile(const std::string &path,
                                 const std::string &imageFile);
// name: the settings file's name; file: where it is.
std::string FloppyIsTheSettingsFile(const std::string &path,
                                    const std::string &name,
                                    const std::string &file);
// output: the option and its file, "--screenshot shot.png".
std::string OutputNotAFile(const std::string &output);
std::string OutputIsADrive(const std::string &output);
std::string MapNotAFile(const std::string &path);
std::string MapOverDrive(const std::string &path, const std::string &drive);
std::string CannotWrite(const std::string &path, const std::string &why);
// An error of a file the front end works on: "path: why".
std::string FileError(const std::string &path, std::error_code error);
std::string NoPassToMap(const std::string &file);
// The pass moved its range down: ddrescue goes on from file with positions.
std::string MapPositions(const std::string &file, const std::string &positions);
std::string NoTerminalSetUp();
std::string CannotOpenFont(const std::string &path);
std::string NotAFont(const std::string &path);
std::string NotAnEightBySixteenFont(const std::string &path);
std::string MachineFailure(const std::string &why);
}  // namespace message

// The name messages start with: "drvclone" unless the program's main sets
// another.
extern const char *ProgramName;

// Writes text (--help, --version) to standard output: 0, or
// ExitOutputFailed reported when it could not be written.
int PrintText(const std::string &text);

// Writes "drvclone: message" (ProgramName) to standard error.
void Report(const std::string &message);
// Reports message with a pointer to --help and ends with status 2.
[[noreturn]] void Refuse(const std::string &message);

}  // namespace host
