// Identifying, checking, opening and creating the drives' media.
#include "host/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "host/errors.h"
#include "host/paths.h"

namespace host {

namespace {

// Turns drive arguments into opened media and refuses two that share storage. OpenDrives works in
// two passes: Identify looks at a path without opening the medium and fills a MediumIdentity,
// which SameMedium compares with the drives before it; then OpenAll opens or creates the media,
// takes the identities afresh from what was opened and compares them again. Errors travel as
// message strings, an empty one meaning success, and once opening has begun a failure goes through
// RemoveCreated, which deletes new files and empties the list. OpenScreenFile needs the finished
// list, since it checks the screen file against the drives' identities.
std::string SysfsNode(dev_t rdev) {
  return RealPath("/sys/dev/block/" + std::to_string(major(rdev)) + ":" +
                  std::to_string(minor(rdev)));
}

// The sysfs directory of the whole disk a partition belongs to.
std::string WholeDisk(const std::string &node) {
  struct stat st;
  // Sysfs has a file named partition only in a partition's directory, which lies inside its
  // disk's: .../sda/sda1 gives .../sda, while .../sda comes back unchanged.
  if (node.empty() || stat((node + "/partition").c_str(), &st) != 0)
    return node;
  return node.substr(0, node.rfind('/'));
}

// Empty when the file is missing or unreadable, which the callers take as no backing file.
std::string FirstLine(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The file behind a loop device; a deleted one cannot be compared and is
// left out.
void FindLoopBacking(MediumIdentity &id) {
  if (id.disk.empty()) return;
  // Read from the whole disk's directory, so that a partition such as loop0p1 also leads to the
  // file behind loop0.
  const std::string file = FirstLine(id.disk + "/loop/backing_file");
  struct stat st;
  if (file.empty() || stat(file.c_str(), &st) != 0) return;
  id.backed = true;
  id.backingDev = st.st_dev;
  id.backingIno = st.st_ino;
}

void FromStat(const struct stat &st, const std::string &path,
              MediumIdentity &id) {
  id.exists = true;
  id.block = S_ISBLK(st.st_mode);
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.rdev = st.st_rdev;
  id.canonical = RealPath(path);
  // A regular file is known by dev and ino. For a block device the order counts: the disk is
  // derived from the node, and the loop lookup reads the disk's directory.
  if (!id.block) return;
  id.node = SysfsNode(st.st_rdev);
  id.disk = WholeDisk(id.node);
  FindLoopBacking(id);
}

// The loop device a file backs ("/dev/loop3"), or empty.
std::string LoopOver(uint64_t dev, uint64_t ino) {
  DIR *dir = opendir("/sys/block");
  if (!dir) return {};
  std::string found;
  while (dirent *e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, 4, "loop") != 0) continue;
    const std::string file =
        FirstLine("/sys/block/" + name + "/loop/backing_file");
    struct stat st;
    if (file.empty() || stat(file.c_str(), &st) != 0) continue;
    if (uint64_t(st.st_dev) == dev && uint64_t(st.st_ino) == ino) {
      // Leaves by break, not return, so that closedir still runs.
      found = "/dev/" + name;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Where a new image at path would be: the resolved parent, and for a
// dangling link the file it names.
std::string NewFileName(const std::string &path) {
  std::string name = path;
  char target[PATH_MAX];
  // readlink adds no terminating zero, hence the byte kept free. A relative target counts from the
  // link's own folder: img/a pointing to b/c.img gives img/b/c.img.
  const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  if (n > 0) {
    target[n] = 0;
    const size_t slash = path.rfind('/');
    name = target[0] == '/' || slash == std::string::npos
               ? std::string(target)
               : path.substr(0, slash + 1) + target;
  }
  const size_t slash = name.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : name.substr(0, slash + 1);
  const std::string parent = RealPath(dir);
  // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
  return parent.empty() ? "" : parent + "/" + name.substr(slash + 1);
}

bool IsLink(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string Identify(const DriveArgument &argument, MediumIdentity &id) {
  struct stat st;
  // stat follows links, so a link to an image gets the identity of the image itself.
  if (stat(argument.path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
      return message::NotADrive(argument.path);
    FromStat(st, argument.path, id);
    if (!id.block) {
      const std::string loop = LoopOver(id.dev, id.ino);
      if (!loop.empty()) return message::BacksLoopDevice(argument.path, loop);
    }
    return {};
  }
  if (errno != ENOENT)
    return message::CannotOpen(argument.path, ErrorOf(errno));
  // From here on the file is missing and would be created, which needs write access and a geometry
  // to size it by.
  if (argument.readOnly) return message::ReadOnlyMissing(argument.path);
  if (!argument.hasGeometry) return message::NeedsGeometry(argument.path);
  id.canonical = NewFileName(argument.path);
  if (id.canonical.empty())
    return message::CannotOpen(argument.path, ErrorOf(errno));
  return {};
}

// Whether the file dev/ino is what b stores its data in: b itself when b is a regular file, or the
// backing file when b is a loop device.
bool SameFile(uint64_t dev, uint64_t ino, const MediumIdentity &b) {
  return b.exists &&
         (b.block ? b.backed && b.backingDev == dev && b.backingIno == ino
                  : b.dev == dev && b.ino == ino);
}

// Media that do not exist yet have no inode and are compared by resolved name. Two partitions of
// one disk, sda1 and sda2, count as different because neither node is the disk itself; sda and
// sda1 count as the same.
bool SameMedium(const MediumIdentity &a, const MediumIdentity &b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return a.canonical == b.canonical;
  if (!a.block) return SameFile(a.dev, a.ino, b);
  if (!b.block) return SameFile(b.dev, b.ino, a);
  if (a.rdev == b.rdev) return true;
  // Two loop devices over one file.
  if (a.backed && b.backed && a.backingDev == b.backingDev &&
      a.backingIno == b.backingIno)
    return true;
  // A whole disk and one of its partitions overlap.
  return !a.disk.empty() && a.disk == b.disk &&
         (a.node == a.disk || b.node == b.disk);
}

// OpenImage's message without its leading "path: ".
std::string Reason(const std::string &path, const std::string &error) {
  // The callers put the path in front again through CannotOpen: for a.img, "a.img: reason" becomes
  // "reason", and an error without the prefix stays whole.
  const std::string prefix = path + ": ";
  return error.compare(0, prefix.size(), prefix) == 0
             ? error.substr(prefix.size())
             : error;
}

// What was opened, from the opened descriptor rather than the name.
void TakeOpened(HostDrive &drive, const vpc::OpenedStore &opened) {
  drive.store = opened.store;
  drive.created = opened.created;
  drive.blockDevice = opened.blockDevice;
  MediumIdentity &id = drive.identity;
  // Starts from an empty identity, so that nothing Identify found under the name, such as a
  // backing file, outlives a change of what the name leads to.
  id = {};
  id.exists = true;
  id.block = opened.blockDevice;
  id.dev = opened.device;
  id.ino = opened.inode;
  id.rdev = opened.deviceNumber;
  id.canonical = RealPath(drive.argument.path);
  if (!id.block) return;
  id.node = SysfsNode(dev_t(opened.deviceNumber));
  id.disk = WholeDisk(id.node);
  FindLoopBacking(id);
}

// A medium to be written must open for writing; the error says why not.
std::string CheckWritable(const std::string &path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return message::CannotOpenForWriting(path, ErrorOf(errno));
  close(fd);
  return {};
}

std::string OpenExisting(HostDrive &drive) {
  const DriveArgument &argument = drive.argument;
  if (drive.identity.block) {
    const std::string busy = CheckNotInUse(argument.path);
    if (!busy.empty()) return busy;
  }
  if (!argument.readOnly) {
    const std::string refused = CheckWritable(argument.path);
    if (!refused.empty()) return refused;
  }
  const vpc::OpenedStore opened =
      vpc::OpenImage(argument.path, argument.readOnly);
  if (!opened.store)
    return message::CannotOpen(argument.path,
                               Reason(argument.path, opened.error));
  TakeOpened(drive, opened);
  // A geometry given by the user wins over the one worked out from the size, and then the size
  // check below is not made.
  if (argument.hasGeometry) {
    drive.geometry = argument.geometry;
    return {};
  }
  drive.geometry = TranslatedGeometry(opened.store->Size());
  if (drive.geometry.cylinders == 0)
    return message::TooSmall(argument.path, opened.store->Size());
  return {};
}

std::string Create(HostDrive &drive) {
  const DriveArgument &argument = drive.argument;
  const vpc::OpenedStore opened =
      vpc::OpenImage(argument.path, false, GeometryBytes(argument.geometry));
  drive.created = opened.created;  // removed again on a failure
  if (!opened.store) {
    // Identify found no file behind this path, so a link here still names nothing that could be
    // opened.
    if (IsLink(argument.path)) return message::LinkToNothing(argument.path);
    return message::CannotOpen(argument.path,
                               Reason(argument.path, opened.error));
  }
  TakeOpened(drive, opened);
  drive.geometry = argument.geometry;
  return {};
}

// Releases each store before its file is unlinked. Only files marked as created are deleted;
// existing media are just closed. The caller is left with an empty list.
void RemoveCreated(std::vector<HostDrive> &drives) {
  for (HostDrive &d : drives) {
    d.store.reset();
    if (d.created) unlink(d.argument.path.c_str());
  }
  drives.clear();
}

// Opens the existing media first, then creates the new ones; then compares
// what was really opened, which a link or another program may have changed.
std::string OpenAll(std::vector<HostDrive> &drives) {
  // With the existing media first, one that is refused ends the run before any new file is made.
  for (HostDrive &d : drives) {
    if (!d.identity.exists) continue;
    const std::string error = OpenExisting(d);
    if (!error.empty()) return error;
  }
  for (HostDrive &d : drives) {
    if (d.identity.exists) continue;
    const std::string error = Create(d);
    if (!error.empty()) return error;
  }
  // Every identity now comes from an opened medium, so new images are compared by inode too, no
  // longer by name. Each pair is looked at once.
  for (size_t i = 0; i < drives.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (SameMedium(drives[j].identity, drives[i].identity))
        return message::SameMedium(drives[j].argument.path,
                                   drives[i].argument.path);
  return {};
}

// Opens path for the final screen; created tells whether this call made it.
std::string OpenScreen(const std::string &path, int &fd, bool &created) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return message::ScreenNotAFile(path);
    // Opened without O_TRUNC: the file may turn out to be a drive's image, and CheckScreen has yet
    // to look, so its contents must stay untouched here.
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } else if (errno == ENOENT) {
    // O_EXCL makes open fail with EEXIST on a dangling link instead of creating the file it names.
    // It also makes sure that created is set only for a file this call made.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) return message::LinkToNothing(path);
    created = fd >= 0;
  }
  // Also reached when stat failed with something other than ENOENT: fd is then still the caller's
  // -1, and errno is the one stat set.
  if (fd < 0) return message::CannotOpen(path, ErrorOf(errno));
  return {};
}

// The opened screen file against the drives and the loop devices.
std::string CheckScreen(const std::string &path, int fd,
                        const std::vector<HostDrive> &drives) {
  struct stat st;
  // Asks the descriptor, not the path, so that the answer holds for the file that will be written
  // even if the name has changed since.
  if (fstat(fd, &st) != 0) return message::CannotOpen(path, ErrorOf(errno));
  if (!S_ISREG(st.st_mode)) return message::ScreenNotAFile(path);
  for (const HostDrive &d : drives)
    if (SameFile(st.st_dev, st.st_ino, d.identity))
      return message::ScreenIsADrive(path);
  const std::string loop = LoopOver(st.st_dev, st.st_ino);
  if (!loop.empty()) return message::BacksLoopDevice(path, loop);
  return {};
}

}  // namespace

std::string OpenDrives(const std::vector<DriveArgument> &arguments,
                       std::vector<HostDrive> &drives) {
  drives.clear();
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i].path.empty()) continue;
    HostDrive drive;
    // The number follows the argument's position, not the count of drives: with the first argument
    // empty, the second is still 81h.
    drive.number = uint8_t(0x80 + i);
    drive.argument = arguments[i];
    const std::string error = Identify(arguments[i], drive.identity);
    if (!error.empty()) return error;
    for (const HostDrive &other : drives)
      if (SameMedium(other.identity, drive.identity))
        return message::SameMedium(other.argument.path, arguments[i].path);
    drives.push_back(drive);
  }
  // A dangling link that names none of the new images.
  for (const HostDrive &d : drives)
    if (!d.identity.exists && IsLink(d.argument.path))
      return message::LinkToNothing(d.argument.path);
  // The returns above need no cleanup, as no medium has been opened or created until this call.
  const std::string error = OpenAll(drives);
  if (!error.empty()) RemoveCreated(drives);
  return error;
}

// On success the caller owns fd, which is -1 when no path was given. On failure fd is closed, the
// screen file is deleted if it was made here, and the drives are given up too, new images
// included.
std::string OpenScreenFile(const std::string &path,
                           std::vector<HostDrive> &drives, int &fd) {
  fd = -1;
  if (path.empty()) return {};
  bool created = false;
  std::string error = OpenScreen(path, fd, created);
  if (error.empty()) error = CheckScreen(path, fd, drives);
  if (error.empty()) return {};
  if (fd >= 0) close(fd);
  fd = -1;
  if (created) unlink(path.c_str());
  RemoveCreated(drives);
  return error;
}

std::string DriveText(const HostDrive &drive, size_t width) {
  const vpc::Geometry &g = drive.geometry;
  std::string size = SizeText(drive.store ? drive.store->Size() : 0);
  size.erase(size.find(' '), 1);
  const char *kind = drive.created       ? ":new "
                     : drive.blockDevice ? ":dev "
                                         : ":img ";
  const std::string head = std::to_string(drive.number - 0x80) + kind;
  const std::string tail =
      " " + size + " " + std::to_string(g.cylinders) + "/" +
      std::to_string(g.heads) + "/" + std::to_string(g.sectors) +
      (drive.created ? " empty" : "") + (drive.argument.readOnly ? " ro" : "");
  // The path gets what head and tail leave, but at least 4 characters: with 26 taken, a width of
  // 60 leaves 34, while a width of 28 still gives 4 and the text runs over.
  const size_t room = width > head.size() + tail.size() + 4
                          ? width - head.size() - tail.size()
                          : 4;
  return head + ShortPath(drive.argument.path, room) + tail;
}

}  // namespace host
