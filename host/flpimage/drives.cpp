// flpimage's rule for its floppies, its folder and its output files.
#include "host/flpimage/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "host/common/drive_opener.h"
#include "host/common/errors.h"
#include "host/common/paths.h"
#include "vpc/dos_attributes.h"

namespace host {

namespace {

std::string BaseName(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// A new file whose name DOS takes for name in the folder, in any letter
// case.
bool NamesFolderFile(const MediumIdentity &id, const std::string &root,
                     const char *name) {
  return !id.exists && DirName(id.canonical) == root + "/" &&
         strcasecmp(BaseName(id.canonical).c_str(), name) == 0;
}

// The folder's file name (its image file, ZO.INI), found as DOS finds it
// (in any letter case): the files of that name that exist, as what they
// are.
std::vector<MediumIdentity> FilesNamed(const std::string &root,
                                       const char *name) {
  std::vector<MediumIdentity> found;
  DIR *dir = opendir(root.c_str());
  if (!dir) return found;
  while (const dirent *entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name) != 0) continue;
    MediumIdentity id;
    bool missing = false;
    IdentifyExisting(root + "/" + entry->d_name, id, missing);
    if (id.exists) found.push_back(id);
  }
  closedir(dir);
  return found;
}

// Calls visit with the path of each entry of folder that the program opens
// (its image file, ZO.INI, in any letter case) until it gives an error.
std::string ForEachProgramsFile(
    const std::string &folder,
    const std::function<std::string(const std::string &)> &visit) {
  DIR *dir = opendir(folder.c_str());
  if (!dir) return message::CannotOpen(folder, ErrorOf(errno));
  std::string error;
  while (const dirent *entry = readdir(dir))
    if (error.empty() && IsFolderFileName(entry->d_name))
      error = visit(folder + "/" + entry->d_name);
  closedir(dir);
  return error;
}

// The program opens its image file and ZO.INI: a FIFO, a device or a
// folder under such a name would hang it or mislead it.
std::string CheckProgramsFiles(const std::string &folder) {
  return ForEachProgramsFile(folder, [](const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return message::ProgramsFileNotAFile(path);
    return std::string();
  });
}

std::string CheckFolder(const std::string &folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0)
    return message::CannotOpen(folder, ErrorOf(errno));
  if (!S_ISDIR(st.st_mode)) return message::DirNotAFolder(folder);
  return CheckProgramsFiles(folder);
}

std::string IsTheImageFile(const std::string &path, const std::string &root) {
  return message::FloppyIsTheImageFile(path, root + "/" + ImageFileName);
}

std::string IsTheSettingsFile(const std::string &path,
                              const std::string &root) {
  return message::FloppyIsTheSettingsFile(path, SettingsFileName,
                                          root + "/" + SettingsFileName);
}

// Whether the floppy is the folder's file name, or will be.
bool IsFolderMedium(const MediumIdentity &id, const std::string &root,
                    const char *name) {
  if (NamesFolderFile(id, root, name)) return true;
  for (const MediumIdentity &file : FilesNamed(root, name))
    if (SameMedium(file, id)) return true;
  return false;
}

// The floppy against the other drive, the folder's image file and its
// ZO.INI.
std::string CheckOverlaps(const HostFloppy &floppy,
                          const std::vector<HostFloppy> &others,
                          const std::string &root) {
  const MediumIdentity &id = floppy.identity;
  for (const HostFloppy &other : others)
    if (&other != &floppy && !other.argument.path.empty() &&
        SameMedium(other.identity, id))
      return message::SameFloppy(other.argument.path, floppy.argument.path);
  if (IsFolderMedium(id, root, ImageFileName))
    return IsTheImageFile(floppy.argument.path, root);
  if (IsFolderMedium(id, root, SettingsFileName))
    return IsTheSettingsFile(floppy.argument.path, root);
  return {};
}

uint64_t NewBytes(const HostFloppy &floppy) {
  return floppy.argument.kind ? floppy.argument.kind->bytes : 0;
}

// The drive's type: the one given, else the one of the medium's size.
std::string TakeKind(HostFloppy &floppy) {
  const uint64_t size = floppy.store->Size();
  floppy.kind = floppy.argument.kind ? floppy.argument.kind : KindOfSize(size);
  if (floppy.kind) return {};
  return message::NoFloppySize(floppy.argument.path, size);
}

// The floppies of a run whose folder is dir.
DriveRule<HostFloppy> FloppyRule(const std::string &dir) {
  return {{IsFloppySuffix, message::UnknownFloppySuffix,
           message::LockedFloppyMissing, message::NeedsFloppyType},
          NewBytes,
          TakeKind,
          [&dir](const HostFloppy &floppy,
                 const std::vector<HostFloppy> &floppies) {
            return CheckOverlaps(floppy, floppies, RealPath(dir));
          }};
}

// The floppies and the folder's image files: what an output file must not
// be.
std::vector<MediumIdentity> MediaOf(const std::vector<HostFloppy> &floppies,
                                    const std::string &root) {
  std::vector<MediumIdentity> media = FilesNamed(root, ImageFileName);
  for (const MediumIdentity &m : OpenedMedia(floppies)) media.push_back(m);
  return media;
}

// Whether path is the folder's file name (by name when it does not exist
// yet).
bool IsFolderFile(const std::string &path, const std::string &root,
                  const char *name) {
  MediumIdentity id;
  bool missing = false;
  IdentifyExisting(path, id, missing);
  if (!id.exists) id.canonical = NewFileName(path);
  return IsFolderMedium(id, root, name);
}

// The refusal of an output file that would be the folder's image file or
// its ZO.INI, or empty.
std::string OutputIsFolderFile(const std::string &option,
                               const std::string &path,
                               const std::string &root) {
  const std::string output = option + " " + path;
  if (IsFolderFile(path, root, ImageFileName))
    return message::OutputIsFolderFile(output, "the image file");
  if (IsFolderFile(path, root, SettingsFileName))
    return message::OutputIsFolderFile(
        output, std::string("the settings file ") + SettingsFileName);
  return {};
}

// Locks a file of the folder for the run; a link is left alone, as the
// program never follows one. One that backs a loop device is refused: the
// program would write it under the device.
std::string LockFolderFile(const std::string &path) {
  const std::string loop = CheckNotLoopBacking(path, path);
  if (!loop.empty()) return loop;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return {};  // held to the end
  const int error = errno;
  close(fd);
  if (error == EWOULDBLOCK) return message::LockedByAnother(path);
  return message::CannotOpen(path, ErrorOf(error));
}

}  // namespace

std::string OpenFloppies(const FlpimageOptions &options,
                         std::vector<HostFloppy> &floppies) {
  floppies.clear();
  const std::string error = CheckFolder(options.dir);
  if (!error.empty()) return error;
  for (uint8_t n = 0; n < 2; ++n) {
    if (!options.driveGiven[n]) continue;
    HostFloppy floppy;
    floppy.number = n;
    floppy.argument = options.drive[n];
    floppy.kind = options.drive[n].kind;
    floppies.push_back(floppy);
  }
  return OpenDriveMedia(floppies, FloppyRule(options.dir));
}

std::string LockFolder(const std::string &folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return message::CannotOpen(folder, ErrorOf(errno));
  if (flock(fd, LOCK_EX | LOCK_NB) == 0)  // held to the end
    return ForEachProgramsFile(folder, LockFolderFile);
  const int error = errno;
  close(fd);
  if (error == EWOULDBLOCK) return message::DirInUse(folder);
  return message::CannotOpen(folder, ErrorOf(error));
}

std::string OpenFlpimageScreen(const std::string &path,
                               const std::string &folder,
                               std::vector<HostFloppy> &floppies, int &fd) {
  fd = -1;
  const std::string root = RealPath(folder);
  std::string error = OutputIsFolderFile("--screen", path, root);
  if (error.empty()) error = OpenScreenOver(path, MediaOf(floppies, root), fd);
  if (!error.empty()) RemoveCreated(floppies);
  return error;
}

std::string CheckScreenshotFile(const std::string &path,
                                const std::string &folder,
                                std::vector<HostFloppy> &floppies) {
  if (path.empty()) return {};
  const std::string root = RealPath(folder);
  const std::string output = "--screenshot " + path;
  std::string error = OutputIsFolderFile("--screenshot", path, root);
  if (error.empty()) error = CheckNotInHeldFolder(output, path);
  if (error.empty()) error = CheckNotLoopBacking(output, path);
  struct stat st;
  if (error.empty() && stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) error = message::OutputNotAFile(output);
    for (const MediumIdentity &m : MediaOf(floppies, root))
      if (error.empty() && SameFile(st.st_dev, st.st_ino, m))
        error = message::OutputIsADrive(output);
    if (error.empty()) error = CheckNotLocked(output, path);
  }
  if (!error.empty()) RemoveCreated(floppies);
  return error;
}

std::string SyncFolder(const std::string &folder) {
  std::string error = ForEachProgramsFile(folder, [](const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::string();  // gone, or a link: not written
    const bool synced = fsync(fd) == 0;
    const int why = errno;
    close(fd);
    return synced ? "" : message::FileError(path, ErrorOf(why));
  });
  // The names of files the program created.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0 && fsync(dir) != 0 && errno != EINVAL && error.empty())
    error = message::FileError(folder, ErrorOf(errno));
  if (dir >= 0) close(dir);
  const std::string &attributes = vpc::AttributeStoreFailure();
  if (attributes.empty()) return error;
  return message::AttributesNotSaved(attributes) +
         (error.empty() ? "" : "; " + error);
}

std::string SwitchWithoutSettings(const std::string &commandTail,
                                  const std::string &folder) {
  std::string tail = commandTail;
  for (char &c : tail)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (tail.find("/LCD") == std::string::npos) return {};
  DIR *dir = opendir(folder.c_str());
  bool found = false;
  while (dir && !found)
    if (const dirent *entry = readdir(dir))
      found = strcasecmp(entry->d_name, SettingsFileName) == 0;
    else
      break;
  if (dir) closedir(dir);
  return found ? "" : message::SwitchWithoutSettings(folder);
}

std::string UnreadableSummary(const std::string &path,
                              const std::vector<vpc::Outcome> &outcomes) {
  uint64_t count = 0, first = 0;
  for (uint64_t s = 0; s < outcomes.size(); ++s) {
    if (outcomes[s] != vpc::Outcome::ReadFailed) continue;
    if (count++ == 0) first = s;
  }
  return count ? message::SectorsUnreadable(path, count, first) : "";
}

std::string FloppyText(const HostFloppy &floppy, size_t width) {
  const std::string drive = floppy.number == 0 ? "A:" : "B:";
  const std::string kind = floppy.kind ? floppy.kind->name : "?";
  if (!floppy.store) return drive + "empty " + kind;
  const std::string head = drive + (floppy.blockDevice ? "dev " : "img ");
  const std::string tail = " " + kind + (floppy.argument.readOnly ? " ro" : "");
  const size_t room = width > head.size() + tail.size() + 4
                          ? width - head.size() - tail.size()
                          : 4;
  return head + ShortPath(floppy.argument.path, room) + tail;
}

}  // namespace host
