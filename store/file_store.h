// The store of an image file or a block device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "store/background_sync.h"
#include "store/backing_store.h"
#include "store/read_ahead.h"
#include "store/sector_set.h"
#include "store/store_common.h"
#include "store/write_behind.h"
#include "store/written_data.h"

namespace store {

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
  const std::string &Path() const override { return path_; }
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
  StoreError Failed(uint64_t offset, size_t count, const StoreError &why);
  void CheckCut(uint64_t size);
  void CheckWritten();
  void TakeAway(const std::vector<ByteRange> &ranges, const StoreError &why);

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
  StoreError cause_;          // why the first write that failed did
  WrittenData written_data_;  // what the medium should hold
  StoreError changed_;        // what another program did to it, seen first
  BackgroundSync sync_;
};

}  // namespace store
