/*
 * Checks the paths a user gives for drives and outputs, and locks the images, before a PC is
 * started. Refusals are returned as text, empty when there is none. Files are compared by resolved
 * name where they may not exist yet, and by device and inode where they do.
 */
#include "host/on_pc/run_media.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/common/errors.h"
#include "host/common/medium.h"
#include "host/common/paths.h"
#include "vpc/dos_attributes.h"
#include "vpc/dos_names.h"

namespace onpc {

namespace {

const char *KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device (on-pc takes image files only)";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The resolved name path has or would have.
std::string ResolvedName(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? host::RealPath(path)
                                      : host::NewFileName(path);
}

}  // namespace

std::string NotAnImageFile(const std::string &option, const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return option + " " + path + ": " + strerror(errno);
  if (S_ISREG(st.st_mode)) return {};
  return option + " " + path + ": is " + KindOf(st.st_mode) +
         ", not an image file";
}

std::string LockImage(const std::string &path, bool readOnly) {
  // Reading is enough for either kind of flock. O_CLOEXEC keeps the lock from passing to a program
  // that on-pc starts.
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return host::message::CannotOpen(path, strerror(errno));
  if (flock(fd, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
    return {};  // held to the end
  // Kept because close may change errno.
  const int error = errno;
  close(fd);
  if (error == EWOULDBLOCK) return host::message::LockedByAnother(path);
  return host::message::CannotOpen(path, strerror(error));
}

bool IsWrittenFolderFile(const std::string &path, const std::string &folder) {
  const std::string root = host::RealPath(folder);
  const std::string name = ResolvedName(path);
  const size_t slash = name.rfind('/');
  if (root.empty() || slash == std::string::npos) return false;
  const std::string base = name.substr(slash + 1);
  // The name test also covers files not yet made. With folder /w, "/w/sub/../X" resolves to "/w/X"
  // and is compared as X, while "/w/sub/X" lies in another folder and does not match.
  if (name.substr(0, slash) == root &&
      (host::IsFolderFileName(base) || base == vpc::AttributeFileName))
    return true;
  // A hard link elsewhere to one of them.
  if (SameExistingFile(path, folder + "/" + vpc::AttributeFileName))
    return true;
  for (const vpc::DirEntry &e : vpc::ListDosEntries(folder))
    if (host::IsFolderFileName(e.dosName) && SameExistingFile(path, e.path))
      return true;
  return false;
}

// An inode number is unique only within its device, so both must agree. If either file is missing
// the answer is false.
bool SameExistingFile(const std::string &path, const std::string &other) {
  struct stat a, b;
  return stat(path.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace onpc
