// Opening an image file or a block device as a store.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/backing_store.h"
#include "store/file_store.h"
#include "store/store_common.h"

namespace store {

namespace {

OpenedStore Failure(OpenedStore opened, const StoreError &error) {
  opened.store = nullptr;
  opened.error = error;
  return opened;
}

StoreError SystemError(int why) {
  return {.what = StoreError::OpenFailed, .errorNumber = why};
}

// Makes a sparse image of size bytes at path, which must not exist: O_EXCL
// also refuses a dangling link, so nothing is created through one.
int Create(const std::string &path, uint64_t size, OpenedStore &opened) {
  const int fd =
      open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  opened.created = true;
  if (ftruncate(fd, off_t(size)) == 0) return fd;
  // Beyond the file-size limit the image is as one on a full disk: as large
  // as the limit lets it be, the writes past that fail.
  if (errno == EFBIG && ftruncate(fd, off_t(FileSizeLimit())) == 0) return fd;
  const int why = errno;
  close(fd);
  errno = why;
  return -1;
}

// Opens path, creating a sparse image of createSize bytes when it is absent.
int OpenOrCreate(const std::string &path, bool readOnly, uint64_t createSize,
                 OpenedStore &opened) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || createSize == 0 || readOnly) return -1;
    return Create(path, createSize, opened);
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (!S_ISBLK(st.st_mode)) return open(path.c_str(), flags);
  flags |= O_EXCL;  // refused while mounted
  // Direct access, so that the page cache does not fail a whole page for
  // one bad sector; a device that has none is read through the cache.
  const int fd = open(path.c_str(), flags | O_DIRECT);
  if (fd >= 0 || errno != EINVAL) return fd;
  return open(path.c_str(), flags);
}

// A device of other than 512-byte logical sectors cannot hold the PC's
// sectors one to one.
StoreError CheckSectorSize(int fd) {
  int bytes = 0;
  if (ioctl(fd, BLKSSZGET, &bytes) != 0) return SystemError(errno);
  if (uint64_t(bytes) == Sector) return {};
  return {.what = StoreError::SectorSize, .size = uint64_t(bytes)};
}

bool OpenedDirect(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_DIRECT);
}

// Fills in what fd is and its size; an error otherwise.
StoreError Describe(int fd, OpenedStore &opened, uint64_t &size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return SystemError(errno);
  opened.device = st.st_dev;
  opened.inode = st.st_ino;
  opened.deviceNumber = st.st_rdev;
  opened.blockDevice = S_ISBLK(st.st_mode);
  if (opened.blockDevice) {
    if (ioctl(fd, BLKGETSIZE64, &size) != 0) return SystemError(errno);
    return {};
  }
  if (!S_ISREG(st.st_mode)) return {.what = StoreError::NotADrive};
  size = uint64_t(st.st_size);
  return {};
}

// A regular file stays locked while open: a second program with the same
// image is refused.
StoreError Lock(int fd, bool readOnly) {
  if (flock(fd, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return {};
  if (errno == EWOULDBLOCK) return {.what = StoreError::Locked};
  return SystemError(errno);
}

}  // namespace

OpenedStore OpenImage(const std::string &path, bool readOnly,
                      uint64_t createSize) {
  OpenedStore opened;
  const int fd = OpenOrCreate(path, readOnly, createSize, opened);
  if (fd < 0) {
    const bool notADrive = errno == EINVAL;
    return Failure(opened, notADrive ? StoreError{.what = StoreError::NotADrive}
                                     : SystemError(errno));
  }
  uint64_t size = 0;
  StoreError error = Describe(fd, opened, size);
  if (opened.created) size = createSize;  // also when the limit cut it short
  if (!error && !opened.blockDevice) error = Lock(fd, readOnly);
  if (!error && opened.blockDevice) error = CheckSectorSize(fd);
  if (!error && size == 0) error = {.what = StoreError::Empty};
  if (error) {
    close(fd);
    return Failure(opened, error);
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  opened.store = std::make_shared<FileStore>(
      path, fd, size, readOnly, opened.blockDevice, opened.created,
      opened.blockDevice && OpenedDirect(fd));
  return opened;
}

}  // namespace store
