// Identifying media by what they are rather than by their names.
#include "host/common/medium.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>

#include "host/common/errors.h"
#include "host/common/paths.h"
#include "vpc/dos_attributes.h"

namespace host {

namespace {

std::string SysfsNode(dev_t rdev) {
  return RealPath("/sys/dev/block/" + std::to_string(major(rdev)) + ":" +
                  std::to_string(minor(rdev)));
}

// The sysfs directory of the whole disk a partition belongs to.
std::string WholeDisk(const std::string &node) {
  struct stat st;
  if (node.empty() || stat((node + "/partition").c_str(), &st) != 0)
    return node;
  return node.substr(0, node.rfind('/'));
}

std::string FirstLine(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Loop devices stacked deeper than this are not followed further.
constexpr int LoopDepth = 16;

// Follows a loop device (or a partition of one) down to what finally backs
// it: through a loop over a loop device or over a partition of one, to a
// file, or to a block device that is no loop device, whose nodes id then
// holds. A file deleted since cannot be compared and ends the walk.
void FindLoopBacking(MediumIdentity &id) {
  for (int depth = 0; depth < LoopDepth && !id.disk.empty(); ++depth) {
    const std::string file = FirstLine(id.disk + "/loop/backing_file");
    struct stat st;
    if (file.empty() || stat(file.c_str(), &st) != 0) return;
    if (!S_ISBLK(st.st_mode)) {
      id.backed = true;
      id.backingDev = st.st_dev;
      id.backingIno = st.st_ino;
      return;
    }
    id.base = st.st_rdev;
    id.node = SysfsNode(st.st_rdev);
    id.disk = WholeDisk(id.node);
  }
}

// The folder file DOS takes name for, in any letter case, or null.
const char *FolderFileOf(const std::string &name) {
  for (const char *file :
       {ImageFileName, SettingsFileName, vpc::AttributeFileName,
        vpc::AttributeScratchFileName})
    if (strcasecmp(name.c_str(), file) == 0) return file;
  return nullptr;
}

// Whether another program holds a lock on what fd opened that conflicts
// with how (LOCK_EX: any lock; LOCK_SH: an exclusive one, as flpimage
// holds its folder). flock is taken on the file, whichever name opened it.
bool HeldByAnother(int fd, int how = LOCK_EX) {
  if (flock(fd, how | LOCK_NB) == 0) return flock(fd, LOCK_UN) != 0;
  return errno == EWOULDBLOCK;
}

void FindBlockNodes(MediumIdentity &id) {
  if (!id.block) return;
  id.base = id.rdev;
  id.node = SysfsNode(dev_t(id.rdev));
  id.disk = WholeDisk(id.node);
  FindLoopBacking(id);
}

// The refusal of the file st describes, named label, backing a loop device.
std::string LoopRefusal(const std::string &label, const struct stat &st) {
  if (!S_ISREG(st.st_mode)) return {};
  const std::string loop = LoopOver(st.st_dev, st.st_ino);
  return loop.empty() ? "" : message::BacksLoopDevice(label, loop);
}

// The output file opened at fd against media and the loop devices.
std::string CheckScreen(const std::string &path, int fd,
                        const std::vector<MediumIdentity> &media) {
  struct stat st;
  if (fstat(fd, &st) != 0) return message::CannotOpen(path, ErrorOf(errno));
  if (!S_ISREG(st.st_mode)) return message::ScreenNotAFile(path);
  for (const MediumIdentity &m : media)
    if (SameFile(st.st_dev, st.st_ino, m)) return message::ScreenIsADrive(path);
  const std::string loop = LoopRefusal(path, st);
  if (!loop.empty()) return loop;
  return HeldByAnother(fd) ? message::LockedByAnother("--screen " + path) : "";
}

// Opens path for the final screen; created tells whether this call made it.
std::string OpenScreen(const std::string &path, int &fd, bool &created) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return message::ScreenNotAFile(path);
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } else if (errno == ENOENT) {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) return message::LinkToNothing(path);
    created = fd >= 0;
  }
  if (fd < 0) return message::CannotOpen(path, ErrorOf(errno));
  return {};
}

}  // namespace

std::string IdentifyExisting(const std::string &path, MediumIdentity &id,
                             bool &missing) {
  missing = false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    missing = errno == ENOENT;
    return missing ? "" : message::CannotOpen(path, ErrorOf(errno));
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
    return message::NotADrive(path);
  id = {};
  id.exists = true;
  id.block = S_ISBLK(st.st_mode);
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.rdev = st.st_rdev;
  id.canonical = RealPath(path);
  FindBlockNodes(id);
  if (id.block) return {};
  const std::string loop = LoopOver(id.dev, id.ino);
  return loop.empty() ? "" : message::BacksLoopDevice(path, loop);
}

std::string NewFileName(const std::string &path) {
  std::string name = path;
  char target[PATH_MAX];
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
  return parent.empty() ? "" : parent + "/" + name.substr(slash + 1);
}

bool IsLink(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

MediumIdentity OpenedIdentity(const store::OpenedStore &opened,
                              const std::string &path) {
  MediumIdentity id;
  id.exists = true;
  id.block = opened.blockDevice;
  id.dev = opened.device;
  id.ino = opened.inode;
  id.rdev = opened.deviceNumber;
  id.canonical = RealPath(path);
  FindBlockNodes(id);
  return id;
}

std::string OpenFailure(const std::string &path,
                        const store::OpenedStore &opened) {
  return message::CannotOpen(path, opened.error);
}

bool SameFile(uint64_t dev, uint64_t ino, const MediumIdentity &b) {
  return b.exists &&
         (b.block ? b.backed && b.backingDev == dev && b.backingIno == ino
                  : b.dev == dev && b.ino == ino);
}

bool SameMedium(const MediumIdentity &a, const MediumIdentity &b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return a.canonical == b.canonical;
  if (!a.block) return SameFile(a.dev, a.ino, b);
  if (!b.block) return SameFile(b.dev, b.ino, a);
  if (a.rdev == b.rdev) return true;
  // Loop devices over one file, at any offset.
  if (a.backed || b.backed)
    return a.backed && b.backed && a.backingDev == b.backingDev &&
           a.backingIno == b.backingIno;
  if (a.base == b.base) return true;
  // A whole disk and one of its partitions overlap.
  return !a.disk.empty() && a.disk == b.disk &&
         (a.node == a.disk || b.node == b.disk);
}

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
      found = "/dev/" + name;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string CheckNotLoopBacking(const std::string &label,
                                const std::string &path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return {};
  return LoopRefusal(label, st);
}

bool IsFolderFileName(const std::string &name) {
  return FolderFileOf(name) != nullptr;
}

std::string CheckNotInHeldFolder(const std::string &label,
                                 const std::string &path) {
  struct stat st;
  const std::string name =
      stat(path.c_str(), &st) == 0 ? RealPath(path) : NewFileName(path);
  const size_t slash = name.rfind('/');
  const char *file = slash == std::string::npos
                         ? nullptr
                         : FolderFileOf(name.substr(slash + 1));
  if (!file) return {};
  const int fd = open(name.substr(0, slash + 1).c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  const bool held = HeldByAnother(fd, LOCK_SH);
  close(fd);
  return held ? message::InHeldFolder(label, file) : "";
}

std::string CheckNotLocked(const std::string &label, const std::string &path) {
  const int fd =
      open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  const bool held = HeldByAnother(fd);
  close(fd);
  return held ? message::LockedByAnother(label) : "";
}

// A device the kernel keeps read-only (a floppy with its write tab open)
// opens for writing all the same, and then fails every write: refused as a
// read-only file is.
std::string CheckWritable(const std::string &path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return message::CannotOpenForWriting(path, ErrorOf(errno));
  int readOnlyDevice = 0;
  struct stat st;
  const bool refused = fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) &&
                       ioctl(fd, BLKROGET, &readOnlyDevice) == 0 &&
                       readOnlyDevice;
  close(fd);
  if (refused) return message::CannotOpenForWriting(path, ErrorOf(EROFS));
  return {};
}

std::string OpenExistingMedium(const std::string &path, bool readOnly,
                               const MediumIdentity &id,
                               store::OpenedStore &opened) {
  if (id.block) {
    const std::string busy = CheckNotInUse(path);
    if (!busy.empty()) return busy;
  }
  if (!readOnly) {
    const std::string refused = CheckWritable(path);
    if (!refused.empty()) return refused;
  }
  opened = store::OpenImage(path, readOnly);
  if (!opened.store) return OpenFailure(path, opened);
  return {};
}

std::string OpenScreenOver(const std::string &path,
                           const std::vector<MediumIdentity> &media, int &fd) {
  fd = -1;
  if (path.empty()) return {};
  bool created = false;
  std::string error = CheckNotInHeldFolder("--screen " + path, path);
  if (error.empty()) error = OpenScreen(path, fd, created);
  if (error.empty()) error = CheckScreen(path, fd, media);
  if (error.empty()) return {};
  if (fd >= 0) close(fd);
  fd = -1;
  if (created) unlink(path.c_str());
  return error;
}

}  // namespace host
