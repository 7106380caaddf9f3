// Sequential reads of an image file or block device served from a few
// windows that a thread of their own fills ahead with pread, so that the
// kernel's copying overlaps the emulation and memory stays bounded (no
// mapping of the whole drive). A read the windows cannot serve is left to
// the caller, which then reads the bytes itself and sees any error.
//
// The windows are aligned for direct access (O_DIRECT), so the same
// windows serve a block device read sector-exact. A window whose read
// fails keeps what came before the failure; the rest of it is the
// caller's, sector by sector, and the run goes on with the next window: on
// a failing medium a bad sector is met by one window read only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "store/store_common.h"
#include "store/worker_thread.h"

namespace store {

class ReadAhead {
 public:
  static constexpr size_t WindowBytes = size_t(1) << 19;
  static constexpr unsigned Windows = 8;

  ReadAhead(int fd, uint64_t size);
  ~ReadAhead();
  ReadAhead(const ReadAhead &) = delete;
  ReadAhead &operator=(const ReadAhead &) = delete;

  // Copies count bytes at offset to dst when they lie in one window of the
  // run that reads have followed so far, waiting for the window to be filled
  // where it must; a read elsewhere starts a new run there. False when the
  // window could not be filled whole (an error or the end of the medium) or
  // the range crosses into the next window: the caller reads it itself.
  // A window that failed is not read again while reads go through it.
  bool Read(uint64_t offset, void *dst, size_t count) {
    const Window &w = windows_[head_];
    if (w.ready.load(std::memory_order_acquire) && offset >= w.start &&
        offset - w.start + count <= w.bytes) {
      CopyOut(w, offset, dst, count);
      return true;
    }
    return ReadSlow(offset, dst, count);
  }
  // Forgets every window: the bytes behind them have been written.
  void Invalidate() {
    shortEnd_.store(Nowhere, std::memory_order_relaxed);
    if (running_) InvalidateRun();
  }
  // Ends the thread; later reads start it again.
  void Stop();

 private:
  static constexpr uint64_t Nowhere = UINT64_MAX;
  static constexpr size_t PrefetchAhead = 2048, CacheLine = 64;

  struct FreeBytes {
    void operator()(uint8_t *bytes) const { std::free(bytes); }
  };
  struct Window {
    std::unique_ptr<uint8_t[], FreeBytes> bytesHeld;
    uint64_t start = 0;
    size_t bytes = 0;  // read from the medium
    size_t span = 0;   // asked for: more than bytes when the read failed
    std::atomic<bool> ready{false};
  };

  static void CopyOut(const Window &w, uint64_t offset, void *dst,
                      size_t count);
  bool ReadSlow(uint64_t offset, void *dst, size_t count);
  bool NextWindowHolds(uint64_t offset);
  void InvalidateRun();
  void Restart(uint64_t at);
  void StartRun(uint64_t at);
  void StartThread();
  void Fill();
  size_t ReadWhole(uint8_t *dst, uint64_t at, size_t count, int &error) const;

  const int fd_;
  const uint64_t size_;
  Window windows_[Windows];
  // The window reads take from (the emulation's), the number of windows from
  // there on that are ready or being filled, and where the next fill reads.
  unsigned head_ = 0;
  unsigned queued_ = 0;
  uint64_t fillAt_ = Nowhere;
  uint64_t generation_ = 0;  // a fill from an earlier run is dropped
  bool fillFailed_ = false;
  bool fillerIdle_ = false, readerWaiting_ = false, stop_ = false;
  bool running_ = false;  // a run was started and not given up since
  // Where a fill found the medium ending early (it shrank under us): reads
  // from there on are the caller's at once, not a new run each.
  std::atomic<uint64_t> shortEnd_{Nowhere};
  WorkerThread filler_;
};

}  // namespace store
