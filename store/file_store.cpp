// An image file or block device: reads from read-ahead windows, writes
// through write-behind chunks on a writer thread with a periodic sync on a
// third, room reserved ahead in a regular file, a block device read and
// written sector-exact.
#include "store/file_store.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "store/store_common.h"

namespace store {

namespace {

StoreError WriteError(uint64_t offset, size_t count, int why) {
  return {.what = StoreError::WriteFailed,
          .errorNumber = why,
          .offset = offset,
          .count = count};
}

StoreError NoRoom(uint64_t offset, size_t count, int why) {
  return {.what = StoreError::NoRoom,
          .errorNumber = why,
          .offset = offset,
          .count = count};
}

}  // namespace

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
      if (error) return error;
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
  if (!why) return {.what = StoreError::MediumEnded, .offset = offset};
  return {.what = StoreError::ReadFailed, .errorNumber = why, .offset = offset};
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
  if (readOnly_) return {.what = StoreError::ReadOnly};
  if (!InRange(offset, count, size_)) return RangeError(offset, count, size_);
  if (count == 0) return {};
  // The firmware writes whole sectors; part of one would need a read of it
  // first, which a failing sector would turn into a second failure.
  if (sectorExact_ && (offset % Sector || count % Sector))
    return {.what = StoreError::PartSector, .offset = offset, .count = count};
  writeAsked_ = true;
  const auto *bytes = static_cast<const uint8_t *>(src);
  if (!RoomHeld(offset, count) && !StillAHole(offset, bytes, count)) {
    const StoreError error = SecureRoom(offset, count);
    if (error) return Failed(offset, count, error);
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
  if (!synced) return;
  if (!failure_) failure_ = synced;
  TakeAway(written_data_.All(), {});
}

// Writes out the chunks, then waits for the device.
StoreError FileStore::Flush() {
  if (readOnly_) return {};
  Push();
  if (created_) ReleaseRoom();
  if (fsync(fd_) != 0 && errno != EINVAL) {
    if (!failure_)
      failure_ = {.what = StoreError::SyncFailed, .errorNumber = errno};
    TakeAway(written_data_.All(), {});
  }
  sync_.Settle();
  TakeSyncFailure();
  CheckWritten();
  return std::exchange(failure_, {});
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
  if (fstat(fd_, &st) != 0)
    return {.what = StoreError::StatFailed, .errorNumber = errno};
  CheckCut(uint64_t(st.st_size));
  // Past the file-size limit there is no room, as on a full disk.
  const uint64_t limit = FileSizeLimit();
  if (offset + count > limit) return NoRoom(offset, count, EFBIG);
  const uint64_t end = std::min(uint64_t(st.st_size), limit);
  if (offset + count > end)
    return {.what = StoreError::CutShort,
            .offset = offset,
            .count = count,
            .size = end};
  const uint64_t from = AlignDown(offset, Block);
  const uint64_t chunkEnd =
      std::min(end, std::max(AlignDown(offset, RoomChunk) + RoomChunk,
                             AlignUp(offset + count, Block)));
  if (Reserve(from, chunkEnd) || direct_) return {};
  if (Reserve(from, std::min(end, AlignUp(offset + count, Block))) || direct_)
    return {};
  return NoRoom(offset, count, errno);
}

// A file now size bytes long that held more of this run's data: another
// program cut it short, and that data is gone (even should the file grow
// again).
void FileStore::CheckCut(uint64_t size) {
  TakeAway(written_data_.CutOff(size),
           {.what = StoreError::CutByAnother, .size = size});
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
           size < size_
               ? StoreError{.what = StoreError::CutByAnother, .size = size}
               : StoreError{.what = StoreError::HolesMade});
}

// ranges are lost; why, when given, is what another program did to those
// of them not lost already (a write that failed leaves a hole too).
void FileStore::TakeAway(const std::vector<ByteRange> &ranges,
                         const StoreError &why) {
  bool taken = false;
  for (const ByteRange &r : ranges) {
    const uint64_t first = r.from / Sector;
    const uint64_t last = AlignUp(r.to, Sector) / Sector;
    for (uint64_t s = first; s < last && !taken; ++s) taken = !lost_.Has(s);
    lost_.Put(first, last, true);
  }
  if (taken && why && !changed_) changed_ = why;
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
                             const StoreError &why) {
  lost_.Put(offset / Sector, AlignUp(offset + count, Sector) / Sector, true);
  if (!cause_) cause_ = why;
  return why;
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
      else if (StoreError e = run(offset + at, src + at, end - at); !error)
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

}  // namespace store
