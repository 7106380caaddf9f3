// Error messages and refusals of the front end.
#include "host/common/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "disk/machine/pc_facts.h"
#include "host/common/shared_options.h"

namespace host {

// Words the errors and refusals of the front ends and writes them out. The functions in message
// only return text; Report, Refuse and PrintText do the output, and Refuse also ends the process.
// A store's error gets its cause from StoreWhy, before which CannotOpen or StoreFailure sets the
// path. FloppyTypeNames builds its list from the type table, so the messages that quote it follow
// a change of that table.
std::string FloppyTypeNames() {
  std::string names;
  for (uint8_t i = 0; i < pc::floppy::TypeCount; ++i) {
    // Nothing goes before the first name and " or " before the last: with four types, i = 1 and 2
    // add a comma, i = 3 adds " or ".
    if (i) names += i + 1 == pc::floppy::TypeCount ? " or " : ", ";
    names += pc::floppy::Types[i].name;
  }
  return names;
}

namespace {

// Words both the front end's own refusals and the store's errors use.
constexpr const char *NotADriveWhy =
    "neither a regular file nor a block device";
// Follows a path and a colon in each message, so it has no subject of its own.
constexpr const char *LockedWhy = "is in use by another program (locked)";

// The words for what failed in a store, without its path.
std::string StoreWhy(const store::StoreError &e) {
  using E = store::StoreError;
  // These pieces are built for every error, though each case uses only some of them. Offset 512
  // and count 1024 make bytes read "1024 bytes at offset 512".
  const std::string at = " at offset " + std::to_string(e.offset);
  const std::string bytes = std::to_string(e.count) + " bytes" + at;
  // The meaning of size depends on the error: the store's length for OutOfRange, the length left
  // for CutShort and CutByAnother, the device's sector length for SectorSize.
  const std::string size = std::to_string(e.size) + " bytes";
  const std::string system = ErrorOf(e.errorNumber).message();
  // There is no default, so a compiler that checks enum switches can point out a missing value. At
  // run time such a value would fall through to the empty text at the end, as None does.
  switch (e.what) {
    case E::None:
      break;
    case E::OutOfRange:
      return "access of " + bytes + " lies outside the store of " + size;
    case E::ReadFailed:
      return "reading" + at + ": " + system;
    case E::MediumEnded:
      return "reading" + at + ": the medium ends before it now";
    case E::ReadOnly:
      return "opened read-only";
    case E::PartSector:
      return "a write of part of a sector (" + bytes + ")";
    case E::NoRoom:
      return "no room for " + bytes + ": " + system;
    case E::CutShort:
      return "the image now ends at " + size + " (cut short while in use)";
    case E::WriteFailed:
      return "writing " + bytes + ": " + system;
    // For these three the system's own words are the whole cause; no offset or count is added.
    case E::StatFailed:
    case E::SyncFailed:
    case E::OpenFailed:
      return system;
    case E::NotADrive:
      return NotADriveWhy;
    case E::Locked:
      return LockedWhy;
    case E::SectorSize:
      return "has logical sectors of " + size + "; only a device of " +
             std::to_string(pc::SectorBytes) + "-byte sectors can be a drive";
    case E::Empty:
      return "is empty";
    case E::CutByAnother:
      return "cut short to " + size + " by another program during the run";
    case E::HolesMade:
      return "holes made where this run wrote by another program during the "
             "run";
  }
  return {};
}

}  // namespace

namespace message {

std::string UnknownOption(const std::string &option) {
  return "unknown option " + option;
}
std::string MissingValue(const std::string &option) {
  return option + " needs a value";
}
std::string OptionTwice(const std::string &option) {
  return option + " given twice";
}
std::string DemoWithDrives() {
  return "--demo makes its own drives; it cannot be combined with --hd0 or "
         "--hd1";
}
std::string BadKeys(const std::string &error) {
  return "--keys: " + error;
}
// The accepted values are spelled out in the text, so a new one has to be added here as well.
std::string BadIde(const std::string &value) {
  return "--ide: " + value + " is none of present, absent, stuck";
}
std::string BadGeometry(const std::string &argument, const std::string &why) {
  return argument + ": geometry the firmware cannot report: " + why;
}
std::string NeedsGeometry(const std::string &path) {
  return path + ": does not exist; give its geometry (PATH:C/H/S) to create it";
}
std::string ReadOnlyMissing(const std::string &path) {
  return path + ": does not exist, and a read-only drive is never created";
}
std::string UnknownDriveSuffix(const std::string &path,
                               const std::string &suffix) {
  return path + ": " + suffix + " is neither a geometry (C/H/S) nor ro";
}
std::string UnknownFloppySuffix(const std::string &path,
                                const std::string &suffix) {
  return path + ": " + suffix + " is neither a floppy type (" +
         FloppyTypeNames() + ") nor ro";
}
std::string SuffixesOutOfOrder(const std::string &argument,
                               const std::string &order) {
  return argument + ": ro comes last; write " + order;
}
// For a small medium TranslatedGeometry takes 16 heads, so with 512-byte sectors one cylinder is
// 16 x 63 x 512 = 516096 bytes, and anything smaller comes out with 0 cylinders.
std::string TooSmall(const std::string &path, uint64_t size) {
  return path + ": " + std::to_string(size) +
         " bytes is less than one cylinder; give its geometry (PATH:C/H/S)";
}
// The form the other two overloads end in; they only turn their error into words first.
std::string CannotOpen(const std::string &path, const std::string &why) {
  return "cannot open " + path + ": " + why;
}
std::string CannotOpen(const std::string &path, std::error_code error) {
  return CannotOpen(path, error.message());
}
std::string CannotOpen(const std::string &path,
                       const store::StoreError &error) {
  return CannotOpen(path, StoreWhy(error));
}
std::string CannotOpenForWriting(const std::string &path,
                                 std::error_code error) {
  // Comparing with std::errc goes by the meaning of the error, so a code made by ErrorOf matches:
  // EACCES, EROFS and EPERM bring the hint about :ro. Others, such as ENOENT, do not, since
  // opening read-only would not help there.
  const bool readOnlyMedium = error == std::errc::permission_denied ||
                              error == std::errc::read_only_file_system ||
                              error == std::errc::operation_not_permitted;
  return "cannot open " + path + " for writing: " + error.message() +
         (readOnlyMedium ? "; add :ro to use it read-only" : "");
}
// Passes the error's words to the string overload further down, which holds the wording.
std::string CannotWrite(const std::string &path, std::error_code error) {
  return CannotWrite(path, error.message());
}
std::string UnexpectedArgument(const std::string &argument) {
  return "unexpected argument " + argument + " (drvclone takes options only)";
}
std::string TakesNoValue(const std::string &option) {
  return option + " takes no value";
}
std::string Ambiguous(const std::string &option) {
  return option + " is ambiguous";
}
std::string NotADrive(const std::string &path) {
  return path + ": " + NotADriveWhy;
}
// Numbers the drives 0 and 1, as the hard drives are; SameFloppy says the same of A: and B:.
std::string SameMedium(const std::string &path0, const std::string &path1) {
  return path0 + " and " + path1 +
         " are the same file or device; drive 0 and drive 1 must differ";
}
std::string InUse(const std::string &path) {
  return path + ": the device is mounted or in use";
}
std::string BacksLoopDevice(const std::string &path, const std::string &loop) {
  return path + ": backs the loop device " + loop +
         "; give the loop device, or detach it first";
}
// Used at two moments: by IdentifyAll before anything is opened, and by CreateMedium when creating
// the image failed and the path turns out to be a link.
std::string LinkToNothing(const std::string &path) {
  return path +
         ": a link to a file that does not exist; a new image is "
         "never made through a link";
}
// The option goes in front of the path, so the shared wording yields "--screen FILE: is one of the
// drives".
std::string ScreenIsADrive(const std::string &path) {
  return OutputIsADrive("--screen " + path);
}
std::string OutputsOneFile(const std::string &a, const std::string &b) {
  return a + " and " + b + " are one file: one would overwrite the other";
}
std::string ScreenNotAFile(const std::string &path) {
  return OutputNotAFile("--screen " + path);
}
std::string LockedByAnother(const std::string &file) {
  return file + ": " + LockedWhy;
}
std::string InHeldFolder(const std::string &file, const std::string &name) {
  return file + ": is " + name +
         " of the folder a running flpimage uses, which writes it";
}
std::string OutputIsFolderFile(const std::string &output,
                               const std::string &what) {
  return output + ": is " + what + " of --dir; it would be overwritten";
}
// count is a number of sectors, but first is a sector's position from 0, which the text says
// outright so that the two are not read alike.
std::string WritesLost(const std::string &path, uint64_t count,
                       uint64_t first) {
  return std::to_string(count) + " sectors did not reach " + path +
         ", the first of them sector " + std::to_string(first) +
         " (counted from 0)";
}
std::string SwitchWithoutSettings(const std::string &folder) {
  return "/LCD and /LCDOFF change ZO.INI, and " + folder +
         " has none: the switch does nothing";
}
std::string SectorsUnreadable(const std::string &path, uint64_t count,
                              uint64_t first) {
  return std::to_string(count) + " sectors of " + path +
         " could not be read (x), the first of them sector " +
         std::to_string(first) +
         " (counted from 0); the image holds zeros "
         "for them";
}
// Lists the lost sectors after what, run by run in the order given. Neither sorting nor merging is
// done here, so the caller's order and splitting show in the text.
std::string MediumChanged(
    const std::string &what,
    const std::vector<std::pair<uint64_t, uint64_t>> &runs) {
  // Caps the runs spelled out, so that a badly torn file still gives a message of readable length.
  constexpr size_t Named = 4;
  std::string text = what + "; lost: sector";
  // One run of one sector keeps the singular. The second test looks at runs[0] only after making
  // sure there is one.
  if (runs.size() > 1 || (!runs.empty() && runs[0].second > 1)) text += "s";
  for (size_t i = 0; i < runs.size() && i < Named; ++i) {
    // The second number of a run is a count, not its end: {5, 3} prints as "5-7" and {20, 1} as
    // "20", giving "sectors 5-7, 20" for both together.
    const auto &[first, count] = runs[i];
    text += (i ? ", " : " ") + std::to_string(first);
    if (count > 1) text += "-" + std::to_string(first + count - 1);
  }
  // Only the number of the runs left out is told, not their sectors: six runs end in "and 2 more
  // runs".
  if (runs.size() > Named)
    text += " and " + std::to_string(runs.size() - Named) + " more runs";
  return text;
}
std::string UnusedImageRemoved(const std::string &path) {
  return path + ": nothing was written to this new image; removed";
}
std::string RecreatingDemo() {
  return "./demo exists; recreating its source.img and target.img";
}
std::string KeysRanOut() {
  return "the keys of --keys ran out while the program waits for a key "
         "(no terminal to read more from)";
}
// ProgramName is a plain pointer, so it becomes a std::string first; two character pointers cannot
// be joined with +.
std::string NeedsRoom(int needColumns, int needRows, int columns, int rows) {
  return std::string(ProgramName) + " needs a terminal of at least " +
         std::to_string(needColumns) + " x " + std::to_string(needRows) +
         " (this one is " + std::to_string(columns) + " x " +
         std::to_string(rows) +
         "): make it bigger, or type Esc to go on as it is.";
}
std::string FlushFailed(const std::string &why) {
  return "could not flush the drives to stable storage: " + why;
}
// The caller gives the path, as a StoreError is worded here without one.
std::string StoreFailure(const std::string &path,
                         const store::StoreError &error) {
  if (error.what == store::StoreError::OutOfRange) return StoreWhy(error);
  return path + ": " + StoreWhy(error);
}
std::string AttributesNotSaved(const std::string &why) {
  return "the DOS attributes of --dir's files were not saved: " + why;
}
std::string MachineFailure(const std::string &why) {
  return "the virtual PC stopped: " + why;
}
// What ParseGeometry returns when the text is not three counts, for example "20//63".
// ParseDriveArgument puts it behind BadGeometry's words, so it reads as the end of a sentence.
std::string GeometryForm() {
  return "write it as cylinders/heads/sectors, e.g. 1024/16/63";
}
// This limit and the two below are written out as text, apart from MaxCylinders, MaxHeads and
// MaxSectors in drive_argument.cpp. A change to those constants must be repeated here, or the
// message names a range the check does not use.
std::string CylindersOutOfRange() {
  return "cylinders must be 1 to 1024";
}
std::string HeadsOutOfRange() {
  return "heads must be 1 to 256";
}
std::string SectorsOutOfRange() {
  return "sectors per track must be 1 to 63";
}
std::string NoPath(const std::string &argument) {
  return argument + ": no path";
}
std::string NoSuchFloppyType(const std::string &argument) {
  return argument + ": no such floppy type (" + FloppyTypeNames() + ")";
}
std::string NoFloppyPath(const std::string &argument) {
  return argument + ": no path (write :TYPE for an empty drive)";
}
std::string EmptyDriveLocked(const std::string &argument) {
  return argument + ": an empty drive has no floppy to protect";
}
std::string LockedFloppyMissing(const std::string &path) {
  return path + ": does not exist, and a locked floppy is never created";
}
std::string NeedsFloppyType(const std::string &path) {
  return path +
         ": does not exist; give its type (PATH:1.44M) to create a blank "
         "floppy";
}
std::string NoFloppySize(const std::string &path, uint64_t size) {
  return path + ": " + std::to_string(size) +
         " bytes is no floppy type's size; give the drive's type "
         "(PATH:1.44M)";
}
std::string SameFloppy(const std::string &path0, const std::string &path1) {
  return path0 + " and " + path1 +
         " are the same file or device; drives A: and B: must differ";
}
// The limit comes from the caller, so the message always quotes the number it was given rather
// than one of its own.
std::string TailTooLong(size_t length, size_t limit) {
  return "the program's parameters (after --) take " + std::to_string(length) +
         " characters; DOS passes at most " + std::to_string(limit);
}
std::string ProgramsFileNotAFile(const std::string &path) {
  return path + ": not a regular file; the program reads and writes it";
}
std::string DirNotAFolder(const std::string &folder) {
  return "--dir " + folder + ": not a folder";
}
std::string DirInUse(const std::string &folder) {
  return "--dir " + folder + ": another flpimage is using this folder";
}
std::string FloppyIsTheImageFile(const std::string &path,
                                 const std::string &imageFile) {
  return path + " is the image file of --dir (" + imageFile +
         "); a floppy cannot be its own image";
}
std::string FloppyIsTheSettingsFile(const std::string &path,
                                    const std::string &name,
                                    const std::string &file) {
  return path + " is " + name + " of --dir (" + file +
         "), whose settings the program reads and writes";
}
// output already starts with its option, as in "--screenshot shot.png", so nothing is put before
// it here. ScreenNotAFile adds its option before calling.
std::string OutputNotAFile(const std::string &output) {
  return output + ": not a regular file";
}
std::string OutputIsADrive(const std::string &output) {
  return output + ": is one of the drives";
}
std::string MapNotAFile(const std::string &path) {
  return path + " is not a regular file: it would be overwritten";
}
std::string MapOverDrive(const std::string &path, const std::string &drive) {
  return path + " is the drive " + drive + ": it would be overwritten";
}
// Holds the wording for both overloads; PrintText comes here too, by way of the one that takes an
// error code.
std::string CannotWrite(const std::string &path, const std::string &why) {
  return "cannot write " + path + ": " + why;
}
std::string FileError(const std::string &path, std::error_code error) {
  return path + ": " + error.message();
}
std::string NoPassToMap(const std::string &file) {
  return "no map was written to " + file +
         ": no pass ran past the first track, which start-up reads too";
}
// positions is put into the command line unchanged, between -r1 and SOURCE, so it has to arrive in
// the form ddrescue takes there.
std::string MapPositions(const std::string &file,
                         const std::string &positions) {
  return "the range was moved down on the target; to go on with ddrescue: "
         "ddrescue -r1 " +
         positions + " SOURCE TARGET " + file;
}
std::string NoTerminalSetUp() {
  return "cannot set up the terminal; running without it";
}
std::string CannotOpenFont(const std::string &path) {
  return "cannot open the console font " + path;
}
std::string NotAFont(const std::string &path) {
  return path + " is not a PSF console font";
}
std::string NotAnEightBySixteenFont(const std::string &path) {
  return path + " is not a font of 8 x 16 glyphs";
}

}  // namespace message

// Read anew at each message, so a main that sets another name must do so before the first one.
// Only the pointer is kept: the text it points to has to last as long as messages can be written.
const char *ProgramName = "drvclone";

// The generic category stands for POSIX errno values. That is what lets CannotOpenForWriting
// compare the result with std::errc.
std::error_code ErrorOf(int errorNumber) {
  return {errorNumber, std::generic_category()};
}

// Two rows are not plain numbers: ExitProgramCode (-1) becomes "0-255" and ExitSignalBase (128)
// becomes "128+N". Any other status is printed as it is, so 2 gives "2".
std::string ExitStatusName(const ExitStatusMeaning &m) {
  if (m.status == ExitProgramCode) return "0-255";
  return m.status == ExitSignalBase ? std::to_string(ExitSignalBase) + "+N"
                                    : std::to_string(m.status);
}

// The longest names, "128+N" and "0-255", take 7 columns with their indent, which leaves two
// blanks before a meaning that starts at column 9.
std::string ExitStatusLine(const ExitStatusMeaning &m) {
  return WrappedRow("  " + ExitStatusName(m), 9, m.meaning);
}

// Standard output may be buffered, so a full disk can show up only at the flush. The result of
// fputs is therefore kept and the flush is done in either case; 0 is returned only when both
// succeeded.
int PrintText(const std::string &text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0;
  if (std::fflush(stdout) == 0 && written) return 0;
  // The report goes to standard error, which can still work when standard output does not.
  Report(message::CannotWrite("standard output", ErrorOf(errno)));
  return ExitOutputFailed;
}

// message is passed as an argument and not as the format, so a percent sign in a path prints as it
// stands. The line end is added here, so messages come without one.
void Report(const std::string &message) {
  std::fprintf(stderr, "%s: %s\n", ProgramName, message.c_str());
  std::fflush(stderr);
}

void Refuse(const std::string &message) {
  Report(message);
  std::fprintf(stderr, "Try '%s --help'.\n", ProgramName);
  // std::exit does not unwind the stack: destructors of the callers' local objects do not run.
  // Anything that relies on them for cleaning up must be done before Refuse is called.
  std::exit(ExitRefused);
}

}  // namespace host
