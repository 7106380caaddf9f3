// The front end's exit statuses and its error messages, in one place.
//
// Exit statuses of drvclone:
//   0, 1 and any other code the program gives: the program's own exit code
//   2   refused before the machine started: a bad option or drive
//       argument, a drive that cannot be opened or created, the same
//       file or device for both drives, a device that is mounted or in use.
//       Nothing has been written.
//   3   no terminal and the keys of --keys ran out while the program waited
//       for a key
//   4   the virtual PC could not go on (a fault of the machine itself)
//   5   the program ended but an image or device could not be flushed to
//       stable storage, or the rescue maps of --map could not be written
//   128 + n  stopped by signal n (SIGTERM 143, SIGHUP 129) after the
//       terminal was restored and every drive flushed
#pragma once

#include <cstdint>
#include <string>

namespace host {

enum ExitStatus : int {
  kExitRefused = 2,
  kExitKeysRanOut = 3,
  kExitMachineFailure = 4,
  kExitFlushFailed = 5,
  kExitSignalBase = 128,
};

// Messages, each one line without the program's name.
namespace message {
std::string UnknownOption(const std::string &option);
std::string MissingValue(const std::string &option);
std::string OptionTwice(const std::string &option);
std::string DemoWithDrives();
std::string BadKeys(const std::string &error);
std::string BadGeometry(const std::string &spec, const std::string &why);
std::string NeedsGeometry(const std::string &path);
std::string ReadOnlyMissing(const std::string &path);
std::string TooSmall(const std::string &path, uint64_t size);
std::string CannotOpen(const std::string &path, const std::string &why);
std::string NotADrive(const std::string &path);
std::string SameMedium(const std::string &path0, const std::string &path1);
std::string InUse(const std::string &path);
std::string KeysRanOut();
std::string FlushFailed(const std::string &why);
std::string MachineFailure(const std::string &why);
}  // namespace message

// Writes "drvclone: message" to standard error.
void Report(const std::string &message);
// Reports message with a pointer to --help and ends with status 2.
[[noreturn]] void Refuse(const std::string &message);

}  // namespace host
