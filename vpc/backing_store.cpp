// Memory stores and mapped image files.
#include "vpc/backing_store.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vpc {

namespace {

StoreError RangeError(uint64_t offset, size_t count, uint64_t size) {
  return "access of " + std::to_string(count) + " bytes at offset " +
         std::to_string(offset) + " lies outside the store of " +
         std::to_string(size) + " bytes";
}

bool InRange(uint64_t offset, size_t count, uint64_t size) {
  return offset <= size && count <= size - offset;
}

class MemoryStore : public BackingStore {
 public:
  explicit MemoryStore(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  uint64_t Size() const override { return bytes_.size(); }
  bool ReadOnly() const override { return false; }
  StoreError Read(uint64_t offset, void *dst, size_t count) override {
    if (!InRange(offset, count, bytes_.size()))
      return RangeError(offset, count, bytes_.size());
    if (count) std::memcpy(dst, bytes_.data() + offset, count);
    return {};
  }
  StoreError Write(uint64_t offset, const void *src, size_t count) override {
    if (!InRange(offset, count, bytes_.size()))
      return RangeError(offset, count, bytes_.size());
    if (count) std::memcpy(bytes_.data() + offset, src, count);
    return {};
  }
  StoreError Flush() override { return {}; }
  uint8_t *Data() override { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

class MappedStore : public BackingStore {
 public:
  MappedStore(std::string path, int fd, uint8_t *map, uint64_t size,
              bool readOnly)
      : path_(std::move(path)),
        fd_(fd),
        map_(map),
        size_(size),
        readOnly_(readOnly) {}
  ~MappedStore() override {
    Flush();
    munmap(map_, size_);
    close(fd_);
  }

  uint64_t Size() const override { return size_; }
  bool ReadOnly() const override { return readOnly_; }
  StoreError Read(uint64_t offset, void *dst, size_t count) override {
    if (!InRange(offset, count, size_)) return RangeError(offset, count, size_);
    if (count) std::memcpy(dst, map_ + offset, count);
    return {};
  }
  StoreError Write(uint64_t offset, const void *src, size_t count) override {
    if (readOnly_) return path_ + ": opened read-only";
    if (!InRange(offset, count, size_)) return RangeError(offset, count, size_);
    if (count) std::memcpy(map_ + offset, src, count);
    return {};
  }
  // The disk firmware writes straight into the mapping (Data), so every
  // flush of a writable store syncs it all.
  StoreError Flush() override {
    if (readOnly_) return {};
    if (msync(map_, size_, MS_SYNC) != 0)
      return path_ + ": " + std::strerror(errno);
    if (fsync(fd_) != 0 && errno != EINVAL)
      return path_ + ": " + std::strerror(errno);
    return {};
  }
  uint8_t *Data() override { return map_; }

 private:
  std::string path_;
  int fd_;
  uint8_t *map_;
  uint64_t size_;
  bool readOnly_;
};

OpenedStore Failure(const std::string &path, const std::string &what) {
  return {nullptr, path + ": " + what};
}

// Opens path, creating a sparse image of createSize bytes when it is absent.
int OpenOrCreate(const std::string &path, bool readOnly, uint64_t createSize,
                 std::string &error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || createSize == 0 || readOnly) {
      error = std::strerror(errno);
      return -1;
    }
    const int fd =
        open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, off_t(createSize)) != 0) {
      error = std::strerror(errno);
      if (fd >= 0) close(fd);
      return -1;
    }
    return fd;
  }
  int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (S_ISBLK(st.st_mode)) flags |= O_EXCL;  // refused while mounted
  const int fd = open(path.c_str(), flags);
  if (fd < 0) error = std::strerror(errno);
  return fd;
}

bool SizeOf(int fd, uint64_t &size, std::string &error) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (S_ISBLK(st.st_mode)) {
    if (ioctl(fd, BLKGETSIZE64, &size) != 0) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "neither a regular file nor a block device";
    return false;
  }
  size = uint64_t(st.st_size);
  return true;
}

}  // namespace

std::shared_ptr<BackingStore> MakeMemoryStore(uint64_t size) {
  return std::make_shared<MemoryStore>(std::vector<uint8_t>(size));
}

std::shared_ptr<BackingStore> MakeMemoryStore(std::vector<uint8_t> bytes) {
  return std::make_shared<MemoryStore>(std::move(bytes));
}

OpenedStore OpenImage(const std::string &path, bool readOnly,
                      uint64_t createSize) {
  std::string error;
  const int fd = OpenOrCreate(path, readOnly, createSize, error);
  if (fd < 0) return Failure(path, error);
  uint64_t size = 0;
  if (!SizeOf(fd, size, error)) {
    close(fd);
    return Failure(path, error);
  }
  if (size == 0) {
    close(fd);
    return Failure(path, "is empty");
  }
  const int prot = readOnly ? PROT_READ : PROT_READ | PROT_WRITE;
  void *map = mmap(nullptr, size, prot, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    error = std::strerror(errno);
    close(fd);
    return Failure(path, error);
  }
  return {std::make_shared<MappedStore>(path, fd, static_cast<uint8_t *>(map),
                                        size, readOnly),
          {}};
}

}  // namespace vpc
