// Identifying, checking, opening and creating flpimage's floppies.
#include "host/flpimage_drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/errors.h"
#include "host/paths.h"

namespace host {

namespace {

// What a path names: an existing file or device by its inode, a file still
// to be made by its resolved path.
struct Identity {
  // While this is false only canonical is filled, and the numbers below stay zero and mean
  // nothing.
  bool exists = false;
  bool block = false;
  // An inode number is unique only within one file system, so dev and ino are compared together.
  dev_t dev = 0;
  ino_t ino = 0;
  // The device a block node stands for, as opposed to dev, the file system the node itself lies
  // on.
  dev_t rdev = 0;
  // As stat gives it, which for a block device is not the medium's size; OpenExisting asks the
  // opened store for that.
  uint64_t size = 0;
  std::string canonical;
};

// "a/b.img" gives "b.img", and a path without a slash is returned whole.
std::string BaseName(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The slash is kept, so "/b.img" gives "/" and not an empty string; a bare name gives the working
// directory.
std::string DirName(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Fills id without opening or creating anything. stat follows links, so a link counts as the file
// it points to.
std::string Identify(const FloppyArgument &a, Identity &id) {
  struct stat st;
  if (stat(a.path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
      return a.path + ": neither a regular file nor a block device";
    // The values are matched to the fields by position, so their order must follow the struct's.
    id = {true,       S_ISBLK(st.st_mode),  st.st_dev,       st.st_ino,
          st.st_rdev, uint64_t(st.st_size), RealPath(a.path)};
    return {};
  }
  // Only a missing file goes on to the rules for a new one; other failures, such as a folder that
  // may not be searched, are refused here.
  if (errno != ENOENT) return message::CannotOpen(a.path, strerror(errno));
  if (a.readOnly)
    return a.path + ": does not exist, and a locked floppy is never created";
  if (!a.kind)
    return a.path +
           ": does not exist; give its type (PATH:1.44M) to create "
           "a blank floppy";
  // The file itself cannot be resolved yet, so its folder is. Two spellings of one new file,
  // through a link to the folder or with "..", then come out as the same canonical path.
  const std::string parent = RealPath(DirName(a.path));
  if (parent.empty()) return message::CannotOpen(a.path, strerror(errno));
  id.canonical = parent + "/" + BaseName(a.path);
  return {};
}

// An existing medium never equals one still to be made. Two new ones are compared by path, two
// existing ones by inode, which also catches hard links.
bool SameMedium(const Identity &a, const Identity &b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return a.canonical == b.canonical;
  if (a.dev == b.dev && a.ino == b.ino) return true;
  // Two device nodes may have different inodes and still lead to the same device, which shows in
  // rdev.
  return a.block && b.block && a.rdev == b.rdev;
}

// A file still to be made in the folder under a name DOS takes for the
// image file's, in another letter case.
bool SameDosName(const Identity &image, const Identity &id) {
  // SameMedium compares new paths letter by letter and would let a new "tavo-img.fil" in the
  // folder pass beside TAVO-IMG.FIL. This comparison ignores the case of the name, but not that of
  // the folder.
  return !image.exists && !id.exists &&
         DirName(image.canonical) == DirName(id.canonical) &&
         strcasecmp(BaseName(id.canonical).c_str(), kImageFileName) == 0;
}

// The folder's image file, found as DOS finds it (in any letter case); a
// name still free stands for the file the program may create there.
std::vector<Identity> ImageFilesOf(const std::string &folder) {
  // The first entry is always the upper-case name marked as not existing. If that file does exist,
  // the entry matches no existing floppy and the one found by the scan does the work.
  std::vector<Identity> found;
  const std::string root = RealPath(folder);
  Identity fresh;
  fresh.canonical = root + "/" + kImageFileName;
  found.push_back(fresh);
  DIR *dir = opendir(folder.c_str());
  // A folder that cannot be listed still yields the entry for the free name.
  if (!dir) return found;
  while (const dirent *entry = readdir(dir)) {
    // A Linux folder can hold several names that differ only in case, so the scan goes on after a
    // match.
    if (strcasecmp(entry->d_name, kImageFileName) != 0) continue;
    Identity id;
    struct stat st;
    const std::string path = root + "/" + entry->d_name;
    id.canonical = path;
    // When stat fails, as for a link that leads nowhere, the entry stays a name without a file.
    if (stat(path.c_str(), &st) == 0) {
      id = {true, false, st.st_dev, st.st_ino, 0, uint64_t(st.st_size), path};
    }
    found.push_back(id);
  }
  closedir(dir);
  return found;
}

std::string CheckFolder(const std::string &folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0)
    return message::CannotOpen(folder, strerror(errno));
  if (!S_ISDIR(st.st_mode)) return "--dir " + folder + ": not a folder";
  return {};
}

// The drive's type: the one given, else the one of the medium's size.
std::string TakeKind(HostFloppy &floppy, uint64_t size) {
  // A type that was given wins over the size. Without one, 1474560 bytes gives 1.44M, while
  // 1000000 bytes matches no type and is refused.
  floppy.kind = floppy.argument.kind ? floppy.argument.kind : KindOfSize(size);
  if (floppy.kind) return {};
  return floppy.argument.path + ": " + std::to_string(size) +
         " bytes is no floppy type's size; give the drive's type "
         "(PATH:1.44M)";
}

// Leaves created false, so a later refusal drops the store but keeps the user's file or device
// node.
std::string OpenExisting(HostFloppy &floppy, const Identity &id) {
  const FloppyArgument &a = floppy.argument;
  if (id.block) {
    const std::string busy = CheckNotInUse(a.path);
    if (!busy.empty()) return busy;
  }
  const vpc::OpenedStore opened = vpc::OpenImage(a.path, a.readOnly);
  if (!opened.store) return message::CannotOpen(a.path, opened.error);
  floppy.store = opened.store;
  floppy.blockDevice = id.block;
  return TakeKind(floppy, opened.store->Size());
}

// Needs a type in the argument; Identify has already refused a new path without one.
std::string Create(HostFloppy &floppy) {
  const FloppyArgument &a = floppy.argument;
  floppy.kind = a.kind;
  const vpc::OpenedStore opened = vpc::OpenImage(a.path, false, a.kind->bytes);
  struct stat st;
  // Looked up before the error is handled, so that a file left behind by a failed open is still
  // marked and RemoveCreated deletes it.
  floppy.created = stat(a.path.c_str(), &st) == 0;
  if (!opened.store) return message::CannotOpen(a.path, opened.error);
  floppy.store = opened.store;
  return {};
}

void RemoveCreated(std::vector<HostFloppy> &floppies) {
  for (HostFloppy &f : floppies) {
    // Lets go of this reference to the store before the file's name is removed.
    f.store.reset();
    if (f.created) unlink(f.argument.path.c_str());
  }
  floppies.clear();
}

// Every check before anything is opened: the folder, each path, no medium
// twice, none that is the folder's image file.
std::string CheckAll(const FlpimageOptions &o,
                     std::vector<HostFloppy> &floppies,
                     std::vector<Identity> &ids) {
  // The folder is checked first because ImageFilesOf builds its paths from the resolved folder.
  std::string error = CheckFolder(o.dir);
  if (!error.empty()) return error;
  const std::vector<Identity> imageFiles = ImageFilesOf(o.dir);
  for (uint8_t n = 0; n < 2; ++n) {
    // A drive not given gets no entry, so a position in floppies is not a drive number: with --fdb
    // alone, floppies[0] has number 1.
    if (!o.driveGiven[n]) continue;
    HostFloppy floppy;
    floppy.number = n;
    floppy.argument = o.drive[n];
    floppy.kind = o.drive[n].kind;
    Identity id;
    // An empty path means a drive without a floppy, which has nothing to identify or compare.
    if (!floppy.argument.path.empty()) {
      error = Identify(floppy.argument, id);
      if (!error.empty()) return error;
      for (size_t j = 0; j < ids.size(); ++j)
        if (!floppies[j].argument.path.empty() && SameMedium(ids[j], id))
          return floppies[j].argument.path + " and " + floppy.argument.path +
                 " are the same file or device; drives A: and B: must differ";
      for (const Identity &image : imageFiles)
        if (SameMedium(image, id) || SameDosName(image, id))
          return floppy.argument.path + " is " + image.canonical +
                 ", the image file of --dir; a floppy cannot be its own image";
    }
    // Both vectors grow together, also for an empty drive, because OpenFloppies pairs them by
    // index.
    floppies.push_back(floppy);
    ids.push_back(id);
  }
  return {};
}

}  // namespace

std::string OpenFloppies(const FlpimageOptions &options,
                         std::vector<HostFloppy> &floppies) {
  floppies.clear();
  std::vector<Identity> ids;
  std::string error = CheckAll(options, floppies, ids);
  // Existing media are opened before any new file is made. With a new image for A: and a busy
  // device for B:, the device is refused before the image is created.
  for (size_t i = 0; error.empty() && i < floppies.size(); ++i)
    if (ids[i].exists) error = OpenExisting(floppies[i], ids[i]);
  // Empty drives pass through both loops untouched and keep a null store.
  for (size_t i = 0; error.empty() && i < floppies.size(); ++i)
    if (!ids[i].exists && !floppies[i].argument.path.empty())
      error = Create(floppies[i]);
  if (!error.empty()) RemoveCreated(floppies);
  return error;
}

std::string FloppyText(const HostFloppy &floppy, size_t width) {
  const std::string drive = floppy.number == 0 ? "A:" : "B:";
  const std::string kind = floppy.kind ? floppy.kind->name : "?";
  if (!floppy.store) return drive + "empty " + kind;
  const std::string head = drive + (floppy.blockDevice ? "dev " : "img ");
  const std::string tail = " " + kind + (floppy.argument.readOnly ? " ro" : "");
  // With width 30, "A:img " takes 6 and " 1.44M ro" 9, leaving 15 for the path. The test adds
  // instead of subtracting, so a small width cannot wrap round; the path is then given 4.
  const size_t room = width > head.size() + tail.size() + 4
                          ? width - head.size() - tail.size()
                          : 4;
  return head + ShortPath(floppy.argument.path, room) + tail;
}

}  // namespace host
