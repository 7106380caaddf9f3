// Memory stores, and image files with a write-behind buffer.
#include "vpc/backing_store.h"

#include <fcntl.h>
#include <linux/aio_abi.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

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
  void FlushFromSignal() override {}
  uint8_t *Data() override { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

// Keeps one fdatasync of a descriptor in flight through kernel AIO, so that
// the device flushes its cache while the program goes on writing and the
// final fsync finds little left to do. Where AIO cannot do it (an old
// kernel, a child after fork) it quietly does nothing.
class BackgroundSync {
 public:
  ~BackgroundSync() {
    if (context_) syscall(SYS_io_destroy, context_);
  }
  // After more bytes went to fd: takes the result of a finished sync and
  // starts the next. Returns the error of a sync that failed.
  StoreError Nudge(int fd) {
    if (unusable_) return {};
    if (!context_ && syscall(SYS_io_setup, 1, &context_) != 0) {
      context_ = 0;
      unusable_ = true;
      return {};
    }
    StoreError error = inFlight_ ? Reap(false) : StoreError();
    if (!inFlight_) Submit(fd);
    return error;
  }
  // Waits for the sync in flight; returns its error.
  StoreError Wait() { return inFlight_ ? Reap(true) : StoreError(); }

 private:
  void Submit(int fd) {
    block_ = {};
    block_.aio_fildes = uint32_t(fd);
    block_.aio_lio_opcode = IOCB_CMD_FDSYNC;
    iocb *blocks[1] = {&block_};
    if (syscall(SYS_io_submit, context_, 1, blocks) == 1)
      inFlight_ = true;
    else
      unusable_ = true;
  }
  StoreError Reap(bool wait) {
    io_event event{};
    timespec now{};
    long got;
    do {
      got = syscall(SYS_io_getevents, context_, 1, 1, &event,
                    wait ? nullptr : &now);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return {};
    inFlight_ = false;
    if (got < 0) {
      unusable_ = true;
      return {};
    }
    return event.res < 0 ? std::strerror(int(-event.res)) : StoreError();
  }

  aio_context_t context_ = 0;
  iocb block_{};
  bool inFlight_ = false;
  bool unusable_ = false;
};

// An image file or block device, mapped for reading. A writable one
// collects consecutive writes in a write-behind buffer and hands them to
// the kernel in large pwrite calls, each followed by an early start of
// its writeback and a background sync: stores into a shared mapping of a
// sparse file would cost a page fault and a zeroed page per 4 KiB. Reads see
// the buffered bytes (the buffer is written out first when they overlap it);
// the mapping and the file share the page cache, so what pwrite wrote reads
// back at once.
class FileStore : public BackingStore {
 public:
  FileStore(std::string path, int fd, const uint8_t *map, uint64_t size,
            bool readOnly)
      : path_(std::move(path)),
        fd_(fd),
        map_(map),
        size_(size),
        readOnly_(readOnly) {
    if (!readOnly_) pending_.reset(new uint8_t[kPendingCapacity]);
  }
  ~FileStore() override {
    Flush();
    munmap(const_cast<uint8_t *>(map_), size_);
    close(fd_);
  }

  uint64_t Size() const override { return size_; }
  bool ReadOnly() const override { return readOnly_; }
  StoreError Read(uint64_t offset, void *dst, size_t count) override {
    if (!InRange(offset, count, size_)) return RangeError(offset, count, size_);
    if (Overlaps(offset, count)) {
      const StoreError error = WritePending();
      if (!error.empty()) return error;
    }
    if (count) std::memcpy(dst, map_ + offset, count);
    return {};
  }
  StoreError Write(uint64_t offset, const void *src, size_t count) override {
    if (readOnly_) return path_ + ": opened read-only";
    if (!InRange(offset, count, size_)) return RangeError(offset, count, size_);
    if (count == 0) return {};
    const size_t held = pendingBytes_;
    if (held && offset >= pendingStart_ && offset - pendingStart_ <= held &&
        offset - pendingStart_ + count <= kPendingCapacity) {
      Hold(size_t(offset - pendingStart_), src, count);
      return {};
    }
    const StoreError error = WritePending();
    if (!error.empty()) return error;
    if (count > kPendingCapacity) return WriteOut(offset, src, count);
    pendingStart_ = offset;
    Hold(0, src, count);
    return {};
  }
  // Writes out the buffer, then waits for the device.
  StoreError Flush() override {
    if (readOnly_) return {};
    StoreError error = WritePending();
    if (error.empty()) error = SyncFailure(sync_.Wait());
    if (error.empty() && fsync(fd_) != 0 && errno != EINVAL)
      error = path_ + ": " + std::strerror(errno);
    if (error.empty()) error = lost_;
    lost_.clear();
    return error;
  }
  void FlushFromSignal() override {
    if (readOnly_) return;
    const size_t held = pendingBytes_;
    std::atomic_signal_fence(std::memory_order_acquire);
    if (held) WriteAll(pendingStart_, pending_.get(), held);
    fsync(fd_);
  }
  // Writes must pass the buffer, so only a read-only store offers its bytes.
  uint8_t *Data() override {
    return readOnly_ ? const_cast<uint8_t *>(map_) : nullptr;
  }

 private:
  static constexpr size_t kPendingCapacity = size_t(1) << 20;

  bool Overlaps(uint64_t offset, size_t count) const {
    return pendingBytes_ && offset < pendingStart_ + pendingBytes_ &&
           pendingStart_ < offset + count;
  }
  // Copies count bytes to the buffer at index at (at most its end so far);
  // the length grows after the bytes are in, for FlushFromSignal.
  void Hold(size_t at, const void *src, size_t count) {
    std::memcpy(pending_.get() + at, src, count);
    std::atomic_signal_fence(std::memory_order_release);
    if (at + count > pendingBytes_) pendingBytes_ = at + count;
  }
  bool WriteAll(uint64_t offset, const uint8_t *src, size_t count) {
    while (count) {
      const ssize_t n = pwrite(fd_, src, count, off_t(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = EIO;
      if (n <= 0) return false;
      src += n;
      offset += uint64_t(n);
      count -= size_t(n);
    }
    return true;
  }
  // A failed write is also remembered, so that the final flush reports it.
  StoreError WriteOut(uint64_t offset, const void *src, size_t count) {
    if (!WriteAll(offset, static_cast<const uint8_t *>(src), count)) {
      const int why = errno ? errno : EIO;
      lost_ = path_ + ": writing " + std::to_string(count) +
              " bytes at offset " + std::to_string(offset) + ": " +
              std::strerror(why);
      return lost_;
    }
    sync_file_range(fd_, off_t(offset), off_t(count), SYNC_FILE_RANGE_WRITE);
    return SyncFailure(sync_.Nudge(fd_));
  }
  // A background sync that failed, remembered like a failed write.
  StoreError SyncFailure(const StoreError &why) {
    if (why.empty()) return {};
    lost_ = path_ + ": " + why;
    return lost_;
  }
  StoreError WritePending() {
    const size_t held = pendingBytes_;
    if (!held) return {};
    const StoreError error = WriteOut(pendingStart_, pending_.get(), held);
    pendingBytes_ = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return error;
  }

  std::string path_;
  int fd_;
  const uint8_t *map_;
  uint64_t size_;
  bool readOnly_;
  std::unique_ptr<uint8_t[]> pending_;
  uint64_t pendingStart_ = 0;
  volatile size_t pendingBytes_ = 0;
  StoreError lost_;  // the last write that failed since the last flush
  BackgroundSync sync_;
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
  void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    error = std::strerror(errno);
    close(fd);
    return Failure(path, error);
  }
  return {std::make_shared<FileStore>(path, fd, static_cast<uint8_t *>(map),
                                      size, readOnly),
          {}};
}

}  // namespace vpc
