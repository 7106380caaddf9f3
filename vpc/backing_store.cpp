// Memory stores, and image files and block devices: reads from read-ahead
// windows, writes through write-behind chunks on a writer thread with a
// periodic sync on a third, room reserved ahead in a regular file, a block
// device read and written sector-exact.
#include "vpc/backing_store.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "vpc/read_ahead.h"
#include "vpc/worker_thread.h"
#include "vpc/write_behind.h"
#include "vpc/written_data.h"

namespace vpc {

namespace {

constexpr uint64_t Sector = 512;
constexpr uint64_t Block = 4096;    // the unit a filesystem allocates
constexpr size_t Alignment = 4096;  // of a buffer for direct access

StoreError RangeError(uint64_t offset, size_t count, uint64_t size) {
  return "access of " + std::to_string(count) + " bytes at offset " +
         std::to_string(offset) + " lies outside the store of " +
         std::to_string(size) + " bytes";
}

bool InRange(uint64_t offset, size_t count, uint64_t size) {
  return offset <= size && count <= size - offset;
}

uint64_t AlignDown(uint64_t value, uint64_t unit) {
  return value / unit * unit;
}
uint64_t AlignUp(uint64_t value, uint64_t unit) {
  return AlignDown(value + unit - 1, unit);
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
    writeAsked_ = writeAsked_ || count;
    return {};
  }
  void Push() override {}
  StoreError Flush() override { return {}; }
  void FlushFromSignal() override {}
  LostSectors Lost() const override { return {}; }
  uint8_t *Data() override { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

// A set of sectors, one bit each; allocated on first use.
class SectorSet {
 public:
  explicit SectorSet(uint64_t sectors) : sectors_(sectors) {}
  bool Has(uint64_t s) const {
    return !bits_.empty() && (bits_[s >> 6] >> (s & 63) & 1);
  }
  // Sectors [from, to) in or out of the set; taking sectors out of a set
  // never used (every write of a pass that fails none) costs a test.
  void Put(uint64_t from, uint64_t to, bool in) {
    if (bits_.empty() && !in) return;
    Mark(from, to, in);
  }

  LostSectors Summary() const {
    LostSectors lost;
    for (size_t i = bits_.size(); i-- > 0;) {
      if (!bits_[i]) continue;
      lost.count += uint64_t(__builtin_popcountll(bits_[i]));
      lost.first = i * 64 + uint64_t(__builtin_ctzll(bits_[i]));
    }
    for (size_t i = 0; i < bits_.size(); ++i)
      for (uint64_t word = bits_[i]; word; word &= word - 1) {
        const uint64_t s = i * 64 + uint64_t(__builtin_ctzll(word));
        if (!lost.runs.empty() &&
            lost.runs.back().first + lost.runs.back().count == s)
          ++lost.runs.back().count;
        else
          lost.runs.push_back({s, 1});
      }
    return lost;
  }

 private:
  void Mark(uint64_t from, uint64_t to, bool in) {
    if (bits_.empty()) bits_.assign((sectors_ + 63) / 64, 0);
    for (uint64_t s = from; s < to; ++s) {
      const uint64_t bit = uint64_t(1) << (s & 63);
      bits_[s >> 6] = in ? bits_[s >> 6] | bit : bits_[s >> 6] & ~bit;
    }
  }

  uint64_t sectors_;
  std::vector<uint64_t> bits_;
};

// The file-size limit (ulimit -f) in bytes: a file ends there as a full
// disk would.
uint64_t FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return UINT64_MAX;
  return uint64_t(limit.rlim_cur);
}

// Syncs the image once every SyncEvery bytes written, on a thread of its
// own so that neither the writes nor the emulation wait for the device:
// the device flushes its cache during the pass, and the final fsync finds
// little left to do. Each sync then drops the stretch it covered from the
// page cache: a long pass reuses the same few pages instead of filling
// memory with the target (pages new to the page cache cost more to make
// than the copy itself on some virtual machines). A stretch that fills up
// while the last sync is still going joins the next. (Kernel AIO could keep
// the wait off any thread, but an AIO context costs every run about 45 ms
// when the process ends.)
class BackgroundSync {
 public:
  explicit BackgroundSync(int fd) : fd_(fd) {}
  ~BackgroundSync() { Stop(); }
  BackgroundSync(const BackgroundSync &) = delete;
  BackgroundSync &operator=(const BackgroundSync &) = delete;

  // After count more bytes at offset went to the kernel; from one thread
  // at a time (the writer's, or the emulation's when the store writes at
  // once).
  void Nudge(uint64_t offset, size_t count) {
    from_ = std::min(from_, offset);
    to_ = std::max(to_, offset + count);
    unsynced_ += count;
    if (unsynced_ < SyncEvery) return;
    if (!syncer_.Running()) Start();
    std::lock_guard<std::mutex> lock(syncer_.Mutex());
    if (busy_) return;
    syncFrom_ = from_;
    syncTo_ = to_;
    busy_ = true;
    unsynced_ = 0;
    from_ = UINT64_MAX;
    to_ = 0;
    syncer_.Changed().notify_all();
  }
  // The first sync that failed since the last call, without waiting.
  StoreError TakeFailure() {
    if (!syncer_.Running()) return {};
    std::lock_guard<std::mutex> lock(syncer_.Mutex());
    StoreError failure;
    failure.swap(failure_);
    return failure;
  }
  // Waits for a sync under way; then, the store being synced whole, drops
  // what was written since from the page cache too.
  void Settle() {
    if (syncer_.Running()) {
      std::unique_lock<std::mutex> lock(syncer_.Mutex());
      syncer_.Changed().wait(lock, [&] { return !busy_; });
    }
    if (from_ < to_) Drop(from_, to_);
    unsynced_ = 0;
    from_ = UINT64_MAX;
    to_ = 0;
  }
  // Ends the thread, once its sync is done.
  void Stop() {
    if (syncer_.Inherited()) syncer_.Abandon();
    if (syncer_.Running()) syncer_.Stop(stop_);
  }

 private:
  static constexpr uint64_t SyncEvery = uint64_t(64) << 20;

  // Again in a child after fork, which inherits no thread.
  void Start() {
    if (syncer_.Inherited()) syncer_.Abandon();
    busy_ = false;
    syncer_.Start("store-sync", [this] { Run(); });
  }
  void Drop(uint64_t from, uint64_t to) const {
    posix_fadvise(fd_, off_t(from), off_t(to - from), POSIX_FADV_DONTNEED);
  }
  void Run() {
    std::unique_lock<std::mutex> lock(syncer_.Mutex());
    for (;;) {
      syncer_.Changed().wait(lock, [&] { return stop_ || busy_; });
      if (!busy_) return;
      const uint64_t from = syncFrom_, to = syncTo_;
      lock.unlock();
      const bool synced = fdatasync(fd_) == 0 || errno == EINVAL;
      const int why = errno;
      if (synced) Drop(from, to);
      lock.lock();
      if (!synced && failure_.empty()) failure_ = std::strerror(why);
      busy_ = false;
      syncer_.Changed().notify_all();
    }
  }

  const int fd_;
  // The nudging thread's: what was written since the last sync began.
  uint64_t unsynced_ = 0;
  uint64_t from_ = UINT64_MAX, to_ = 0;
  // Under the syncer's lock.
  bool busy_ = false, stop_ = false;
  uint64_t syncFrom_ = 0, syncTo_ = 0;
  StoreError failure_;
  WorkerThread syncer_;
};

// An image file or block device. Reads come from read-ahead windows that a
// thread fills with pread, or, where those cannot serve them (and to report
// an error), from a window of the medium read with pread at once: 1 MiB of
// a file, one sector of a device read directly, so that a bad sector fails
// itself alone and each read of it is one the firmware asked for. Writes
// go to write-behind chunks of consecutive sectors that a thread hands to
// the kernel in large pwrite calls, each followed by an early start of its
// writeback, with a periodic sync on a third thread; Push waits for the
// writes, not the sync. Before a write is taken, its room in a regular file
// is reserved (fallocate, a chunk ahead): a chunk then never holds a write
// the filesystem has no room for.
class FileStore : public BackingStore {
 public:
  FileStore(std::string path, int fd, uint64_t size, bool readOnly,
            bool blockDevice, bool created, bool sectorExact)
      : path_(std::move(path)),
        fd_(fd),
        size_(size),
        readOnly_(readOnly),
        blockDevice_(blockDevice),
        created_(created),
        sectorExact_(sectorExact),
        window_(static_cast<uint8_t *>(std::aligned_alloc(Alignment, Window))),
        readAhead_(fd, size),
        lost_(AlignUp(size, Sector) / Sector),
        written_(AlignUp(size, Sector) / Sector),
        written_data_(size, !blockDevice),
        sync_(fd) {
    if (!readOnly_)
      writes_.reset(new WriteBehind(
          fd, [this](uint64_t offset, size_t count) { Written(offset, count); },
          Sector));
  }
  // The threads end before the descriptor closes.
  ~FileStore() override {
    Flush();
    writes_.reset();
    readAhead_.Stop();
    sync_.Stop();
    close(fd_);
  }

  uint64_t Size() const override { return size_; }
  bool ReadOnly() const override { return readOnly_; }
  StoreError Read(uint64_t offset, void *dst, size_t count) override;
  StoreError Write(uint64_t offset, const void *src, size_t count) override;
  void Push() override;
  StoreError Flush() override;
  void FlushFromSignal() override {
    if (readOnly_) return;
    writes_->WriteOutFromSignal();
    fsync(fd_);
  }
  LostSectors Lost() const override {
    LostSectors lost = lost_.Summary();
    lost.changed = changed_;
    if (lost.count) lost.cause = cause_;
    return lost;
  }
  uint8_t *Data() override { return nullptr; }

 private:
  static constexpr size_t Window = size_t(1) << 20;
  static constexpr uint64_t RoomChunk = uint64_t(32) << 20;

  void TakeSyncFailure();
  StoreError ReadWindowed(uint64_t offset, void *dst, size_t count);
  StoreError FillWindow(uint64_t offset);
  void UpdateWindow(uint64_t offset, const void *src, size_t count);
  bool StillAHole(uint64_t offset, const uint8_t *bytes, size_t count) const;
  StoreError SecureRoom(uint64_t offset, size_t count);
  // The room is secured already: a device, a filesystem that cannot
  // reserve, or inside the room reserved last.
  bool RoomHeld(uint64_t offset, size_t count) const {
    return blockDevice_ || direct_ ||
           (offset >= roomStart_ && offset + count <= roomEnd_);
  }
  bool Reserve(uint64_t from, uint64_t to);
  void ReleaseRoom();
  bool WriteAll(uint64_t offset, const uint8_t *src, size_t count);
  StoreError WriteRun(uint64_t offset, const uint8_t *src, size_t count);
  StoreError QueueRun(uint64_t offset, const uint8_t *src, size_t count);
  template <typename Run>
  StoreError SkippingHoles(uint64_t offset, const uint8_t *src, size_t count,
                           Run run);
  StoreError WriteOut(uint64_t offset, const uint8_t *src, size_t count);
  void MarkWritten(uint64_t offset, size_t count);
  void Written(uint64_t offset, size_t count);
  StoreError Failed(uint64_t offset, size_t count, const std::string &why);
  std::string WriteError(uint64_t offset, size_t count, int why) const;
  std::string NoRoom(uint64_t offset, size_t count, int why) const;
  void CheckCut(uint64_t size);
  void CheckWritten();
  void TakeAway(const std::vector<ByteRange> &ranges, const std::string &why);

  std::string path_;
  int fd_;
  uint64_t size_;
  struct FreeBytes {
    void operator()(uint8_t *bytes) const { std::free(bytes); }
  };

  bool readOnly_, blockDevice_;
  bool created_;  // a new image: zeros over its holes are not written
  // A device opened for direct access (O_DIRECT): no page cache between
  // the store and the medium, every transfer whole aligned sectors.
  bool sectorExact_;
  bool direct_ = false;  // room cannot be reserved: every write goes out now
  std::unique_ptr<uint8_t[], FreeBytes> window_;
  uint64_t windowStart_ = 0;
  size_t windowBytes_ = 0;
  ReadAhead readAhead_;
  std::unique_ptr<WriteBehind> writes_;   // of a writable store
  uint64_t roomStart_ = 0, roomEnd_ = 0;  // reserved ahead
  SectorSet lost_;                        // the last write failed
  SectorSet written_;                     // of a new image: written by this run
  StoreError failure_;        // the first sync that failed since the last flush
  std::string cause_;         // why the first write that failed did
  WrittenData written_data_;  // what the medium should hold
  std::string changed_;       // what another program did to it, seen first
  BackgroundSync sync_;
};

StoreError FileStore::Read(uint64_t offset, void *dst, size_t count) {
  if (!InRange(offset, count, size_)) return RangeError(offset, count, size_);
  if (writes_ && writes_->Pending()) Push();  // the read sees every write
  if (count && readAhead_.Read(offset, dst, count)) return {};
  return ReadWindowed(offset, dst, count);
}

// Apart from Read, whose every sector of a pass the read-ahead serves: kept
// out of it, so that the short path does not pay for this one's frame.
[[gnu::noinline]] StoreError FileStore::ReadWindowed(uint64_t offset, void *dst,
                                                     size_t count) {
  auto *out = static_cast<uint8_t *>(dst);
  while (count) {
    if (offset < windowStart_ || offset >= windowStart_ + windowBytes_) {
      const StoreError error = FillWindow(offset);
      if (!error.empty()) return error;
    }
    const size_t at = size_t(offset - windowStart_);
    const size_t n = std::min(count, windowBytes_ - at);
    std::memcpy(out, window_.get() + at, n);
    out += n;
    offset += n;
    count -= n;
  }
  return {};
}

// A short read means the medium ends earlier than it did at the start.
StoreError FileStore::FillWindow(uint64_t offset) {
  const uint64_t unit = sectorExact_ ? Sector : Block;
  windowStart_ = AlignDown(offset, unit);
  windowBytes_ = 0;
  const size_t want = size_t(
      std::min<uint64_t>(sectorExact_ ? Sector : Window, size_ - windowStart_));
  int why = 0;
  while (windowBytes_ < want) {
    const ssize_t n =
        pread(fd_, window_.get() + windowBytes_, want - windowBytes_,
              off_t(windowStart_ + windowBytes_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? errno : 0;
      break;
    }
    windowBytes_ += size_t(n);
  }
  if (offset < windowStart_ + windowBytes_) return {};
  return path_ + ": reading at offset " + std::to_string(offset) + ": " +
         (why ? std::strerror(why) : "the medium ends before it now");
}

// Keeps the window the same as the medium will be.
void FileStore::UpdateWindow(uint64_t offset, const void *src, size_t count) {
  const uint64_t end = windowStart_ + windowBytes_;
  if (offset >= end || offset + count <= windowStart_) return;
  const uint64_t from = std::max(offset, windowStart_);
  const uint64_t to = std::min(offset + count, end);
  std::memcpy(window_.get() + (from - windowStart_),
              static_cast<const uint8_t *>(src) + (from - offset),
              size_t(to - from));
}

StoreError FileStore::Write(uint64_t offset, const void *src, size_t count) {
  if (readOnly_) return path_ + ": opened read-only";
  if (!InRange(offset, count, size_)) return RangeError(offset, count, size_);
  if (count == 0) return {};
  // The firmware writes whole sectors; part of one would need a read of it
  // first, which a failing sector would turn into a second failure.
  if (sectorExact_ && (offset % Sector || count % Sector))
    return path_ + ": a write of part of a sector (" + std::to_string(count) +
           " bytes at offset " + std::to_string(offset) + ")";
  writeAsked_ = true;
  const auto *bytes = static_cast<const uint8_t *>(src);
  if (!RoomHeld(offset, count) && !StillAHole(offset, bytes, count)) {
    const StoreError error = SecureRoom(offset, count);
    if (!error.empty()) return Failed(offset, count, error);
  }
  UpdateWindow(offset, src, count);
  written_data_.Note(offset, bytes, count);
  readAhead_.Invalidate();
  if (direct_) {
    Push();
    return WriteOut(offset, bytes, count);
  }
  if (!created_) return QueueRun(offset, bytes, count);  // no holes to skip
  return SkippingHoles(offset, bytes, count,
                       [this](uint64_t at, const uint8_t *run, size_t n) {
                         return QueueRun(at, run, n);
                       });
}

// Waits for the writer thread; what it could not write is lost.
void FileStore::Push() {
  if (!writes_) return;
  for (const WriteFailure &f : writes_->Drain())
    Failed(f.offset, f.bytes, WriteError(f.offset, f.bytes, f.error));
  TakeSyncFailure();
}

// A failed background sync is one of the failures the next flush reports.
void FileStore::TakeSyncFailure() {
  const StoreError synced = sync_.TakeFailure();
  if (synced.empty()) return;
  if (failure_.empty()) failure_ = path_ + ": " + synced;
  TakeAway(written_data_.All(), {});
}

// Writes out the chunks, then waits for the device.
StoreError FileStore::Flush() {
  if (readOnly_) return {};
  Push();
  if (created_) ReleaseRoom();
  if (fsync(fd_) != 0 && errno != EINVAL) {
    if (failure_.empty()) failure_ = path_ + ": " + std::strerror(errno);
    TakeAway(written_data_.All(), {});
  }
  sync_.Settle();
  TakeSyncFailure();
  CheckWritten();
  StoreError error;
  error.swap(failure_);
  return error;
}

// Zeros over sectors of a new image that this run has not written: they
// read as zeros already and need no room.
bool FileStore::StillAHole(uint64_t offset, const uint8_t *bytes,
                           size_t count) const {
  if (!created_ || offset % Sector || count % Sector) return false;
  if (!AllZero(bytes, count)) return false;
  for (uint64_t s = offset / Sector; s < (offset + count) / Sector; ++s)
    if (written_.Has(s)) return false;
  return true;
}

// A device's room is all there; a file's is reserved a chunk at a time,
// never past the file's present end: a file cut short by another program
// fails the writes past its new end instead of growing again.
StoreError FileStore::SecureRoom(uint64_t offset, size_t count) {
  if (RoomHeld(offset, count)) return {};
  // A write handed over is marked written already: the room given back
  // never holds one.
  if (created_) ReleaseRoom();
  struct stat st;
  if (fstat(fd_, &st) != 0) return path_ + ": " + std::strerror(errno);
  CheckCut(uint64_t(st.st_size));
  // Past the file-size limit there is no room, as on a full disk.
  const uint64_t limit = FileSizeLimit();
  if (offset + count > limit) return NoRoom(offset, count, EFBIG);
  const uint64_t end = std::min(uint64_t(st.st_size), limit);
  if (offset + count > end)
    return path_ + ": the image now ends at " + std::to_string(end) +
           " bytes (cut short while in use)";
  const uint64_t from = AlignDown(offset, Block);
  const uint64_t chunkEnd =
      std::min(end, std::max(AlignDown(offset, RoomChunk) + RoomChunk,
                             AlignUp(offset + count, Block)));
  if (Reserve(from, chunkEnd) || direct_) return {};
  if (Reserve(from, std::min(end, AlignUp(offset + count, Block))) || direct_)
    return {};
  return NoRoom(offset, count, errno);
}

std::string FileStore::NoRoom(uint64_t offset, size_t count, int why) const {
  return path_ + ": no room for " + std::to_string(count) +
         " bytes at offset " + std::to_string(offset) + ": " +
         std::strerror(why);
}

// A file now size bytes long that held more of this run's data: another
// program cut it short, and that data is gone (even should the file grow
// again).
void FileStore::CheckCut(uint64_t size) {
  TakeAway(written_data_.CutOff(size),
           "cut short to " + std::to_string(size) + " bytes");
}

// After the final sync: the medium's present size, and a file's holes,
// against what this run wrote.
void FileStore::CheckWritten() {
  uint64_t size = 0;
  struct stat st;
  if (blockDevice_) {
    if (ioctl(fd_, BLKGETSIZE64, &size) != 0) return;
  } else {
    if (fstat(fd_, &st) != 0) return;
    size = uint64_t(st.st_size);
  }
  TakeAway(written_data_.Missing(blockDevice_ ? -1 : fd_, size),
           size < size_ ? "cut short to " + std::to_string(size) + " bytes"
                        : "holes made where this run wrote");
}

// ranges are lost; why, when given, is what another program did to those
// of them not lost already (a write that failed leaves a hole too).
void FileStore::TakeAway(const std::vector<ByteRange> &ranges,
                         const std::string &why) {
  bool taken = false;
  for (const ByteRange &r : ranges) {
    const uint64_t first = r.from / Sector;
    const uint64_t last = AlignUp(r.to, Sector) / Sector;
    for (uint64_t s = first; s < last && !taken; ++s) taken = !lost_.Has(s);
    lost_.Put(first, last, true);
  }
  if (taken && !why.empty() && changed_.empty())
    changed_ = path_ + ": " + why + " by another program during the run";
}

// Reserves [from, to) as the room; a filesystem that cannot reserve
// switches the store to writing everything at once.
bool FileStore::Reserve(uint64_t from, uint64_t to) {
  int result;
  do {
    result = fallocate(fd_, FALLOC_FL_KEEP_SIZE, off_t(from), off_t(to - from));
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    roomStart_ = from;
    roomEnd_ = to;
    return true;
  }
  if (errno == EOPNOTSUPP || errno == ENOSYS) direct_ = true;
  return false;
}

// Gives back what a new image reserved and did not write, so that it stays
// sparse: the whole blocks of each unwritten run. The buffer is out.
void FileStore::ReleaseRoom() {
  const uint64_t first = roomStart_ / Sector, last = roomEnd_ / Sector;
  roomStart_ = roomEnd_ = 0;
  for (uint64_t s = first; s < last;) {
    if (written_.Has(s)) {
      ++s;
      continue;
    }
    const uint64_t runStart = s;
    while (s < last && !written_.Has(s)) ++s;
    const uint64_t from = AlignUp(runStart * Sector, Block);
    const uint64_t to = AlignDown(s * Sector, Block);
    if (from < to)
      fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(from),
                off_t(to - from));
  }
}

bool FileStore::WriteAll(uint64_t offset, const uint8_t *src, size_t count) {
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

// The sectors of a failed write stay lost until written again; why the
// first write failed is kept for the operator.
StoreError FileStore::Failed(uint64_t offset, size_t count,
                             const std::string &why) {
  lost_.Put(offset / Sector, AlignUp(offset + count, Sector) / Sector, true);
  if (cause_.empty()) cause_ = why;
  return why;
}

std::string FileStore::WriteError(uint64_t offset, size_t count,
                                  int why) const {
  return path_ + ": writing " + std::to_string(count) + " bytes at offset " +
         std::to_string(offset) + ": " + std::strerror(why);
}

inline void FileStore::MarkWritten(uint64_t offset, size_t count) {
  const uint64_t first = offset / Sector;
  const uint64_t last = AlignUp(offset + count, Sector) / Sector;
  lost_.Put(first, last, false);
  if (created_) written_.Put(first, last, true);
}

// On the writer thread, after a range went to the kernel.
void FileStore::Written(uint64_t offset, size_t count) {
  written_data_.NoteHanded(offset, count);
  if (!sectorExact_)
    sync_file_range(fd_, off_t(offset), off_t(count), SYNC_FILE_RANGE_WRITE);
  sync_.Nudge(offset, count);
}

// Written at once, where room cannot be reserved.
StoreError FileStore::WriteRun(uint64_t offset, const uint8_t *src,
                               size_t count) {
  if (!WriteAll(offset, src, count))
    return Failed(offset, count,
                  WriteError(offset, count, errno ? errno : EIO));
  MarkWritten(offset, count);
  written_data_.NoteHanded(offset, count);
  sync_file_range(fd_, off_t(offset), off_t(count), SYNC_FILE_RANGE_WRITE);
  return {};
}

// Handed to the writer thread: taken as written, its room being secured;
// a failure on its way out comes back through Push.
inline StoreError FileStore::QueueRun(uint64_t offset, const uint8_t *src,
                                      size_t count) {
  MarkWritten(offset, count);
  writes_->Write(offset, src, count);
  return {};
}

// Gives run the runs of count bytes at offset to write; on a new image,
// runs of zero sectors that are still holes are left out.
template <typename Run>
StoreError FileStore::SkippingHoles(uint64_t offset, const uint8_t *src,
                                    size_t count, Run run) {
  StoreError error;
  if (!created_ || offset % Sector || count % Sector) {
    error = run(offset, src, count);
  } else {
    size_t at = 0;
    while (at < count) {
      size_t end = at;
      const bool hole = StillAHole(offset + at, src + at, Sector);
      while (end < count && StillAHole(offset + end, src + end, Sector) == hole)
        end += Sector;
      if (hole)
        lost_.Put((offset + at) / Sector, (offset + end) / Sector, false);
      else if (StoreError e = run(offset + at, src + at, end - at);
               error.empty())
        error = e;
      at = end;
    }
  }
  return error;
}

// Writes count bytes at offset now, on the emulation's thread.
StoreError FileStore::WriteOut(uint64_t offset, const uint8_t *src,
                               size_t count) {
  const StoreError error = SkippingHoles(
      offset, src, count, [this](uint64_t at, const uint8_t *run, size_t n) {
        return WriteRun(at, run, n);
      });
  sync_.Nudge(offset, count);
  return error;
}

OpenedStore Failure(OpenedStore opened, const std::string &path,
                    const std::string &what) {
  opened.store = nullptr;
  opened.error = path + ": " + what;
  return opened;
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
std::string CheckSectorSize(int fd) {
  int bytes = 0;
  if (ioctl(fd, BLKSSZGET, &bytes) != 0) return std::strerror(errno);
  if (uint64_t(bytes) == Sector) return {};
  return "has logical sectors of " + std::to_string(bytes) +
         " bytes; only a device of " + std::to_string(Sector) +
         "-byte sectors can be a drive";
}

bool OpenedDirect(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_DIRECT);
}

// Fills in what fd is and its size; an error otherwise.
std::string Describe(int fd, OpenedStore &opened, uint64_t &size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return std::strerror(errno);
  opened.device = st.st_dev;
  opened.inode = st.st_ino;
  opened.deviceNumber = st.st_rdev;
  opened.blockDevice = S_ISBLK(st.st_mode);
  if (opened.blockDevice) {
    if (ioctl(fd, BLKGETSIZE64, &size) != 0) return std::strerror(errno);
    return {};
  }
  if (!S_ISREG(st.st_mode)) return "neither a regular file nor a block device";
  size = uint64_t(st.st_size);
  return {};
}

// A regular file stays locked while open: a second program with the same
// image is refused.
std::string Lock(int fd, bool readOnly) {
  if (flock(fd, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return {};
  if (errno == EWOULDBLOCK) return "is in use by another program (locked)";
  return std::strerror(errno);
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
  OpenedStore opened;
  const int fd = OpenOrCreate(path, readOnly, createSize, opened);
  if (fd < 0) {
    const bool notADrive = errno == EINVAL;
    return Failure(opened, path,
                   notADrive ? "neither a regular file nor a block device"
                             : std::strerror(errno));
  }
  uint64_t size = 0;
  std::string error = Describe(fd, opened, size);
  if (opened.created) size = createSize;  // also when the limit cut it short
  if (error.empty() && !opened.blockDevice) error = Lock(fd, readOnly);
  if (error.empty() && opened.blockDevice) error = CheckSectorSize(fd);
  if (error.empty() && size == 0) error = "is empty";
  if (!error.empty()) {
    close(fd);
    return Failure(opened, path, error);
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  opened.store = std::make_shared<FileStore>(
      path, fd, size, readOnly, opened.blockDevice, opened.created,
      opened.blockDevice && OpenedDirect(fd));
  return opened;
}

}  // namespace vpc
