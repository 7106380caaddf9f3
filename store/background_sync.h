// The periodic sync of a file store's medium, on a thread of its own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

#include "store/backing_store.h"
#include "store/worker_thread.h"

namespace store {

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
  // The first sync that failed since the last call (SyncFailed), without
  // waiting.
  StoreError TakeFailure() {
    if (!syncer_.Running()) return {};
    std::lock_guard<std::mutex> lock(syncer_.Mutex());
    return std::exchange(failure_, {});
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
      if (!synced && !failure_)
        failure_ = {.what = StoreError::SyncFailed, .errorNumber = why};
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

}  // namespace store
