// The read-ahead windows and their filler thread.
//
// The emulation is the only reader: it alone moves head_ and starts runs,
// so its fast path needs no lock. The filler fills one window at a time, so
// a fill of an abandoned run has ended before its window is filled again;
// the generation keeps such a fill from being marked ready.
#include "store/read_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace store {

ReadAhead::ReadAhead(int fd, uint64_t size) : fd_(fd), size_(size) {}

ReadAhead::~ReadAhead() {
  Stop();
}

// The window was filled on another core, maybe one far from this one's
// caches: without a prefetch ahead, each read waits for its lines one after
// another (a pass ran up to five times slower so, depending only on where
// the two threads ran).
void ReadAhead::CopyOut(const Window &w, uint64_t offset, void *dst,
                        size_t count) {
  const uint8_t *bytes = w.bytesHeld.get();
  const size_t at = size_t(offset - w.start);
  const size_t ahead = at + PrefetchAhead;
  for (size_t i = ahead; i < ahead + count && i < w.bytes; i += CacheLine)
    __builtin_prefetch(bytes + i);
  std::memcpy(dst, bytes + at, count);
}

void ReadAhead::Stop() {
  if (filler_.Inherited()) filler_.Abandon();
  if (!filler_.Running()) return;
  filler_.Stop(stop_);
  Restart(Nowhere);
}

// Drops every window; with at inside the medium, a new run starts there.
void ReadAhead::Restart(uint64_t at) {
  ++generation_;
  for (Window &w : windows_) w.ready.store(false, std::memory_order_relaxed);
  head_ = 0;
  queued_ = 0;
  fillAt_ = at < size_ ? at : Nowhere;
  running_ = fillAt_ != Nowhere;
}

void ReadAhead::InvalidateRun() {
  if (filler_.Inherited()) filler_.Abandon();
  std::lock_guard<std::mutex> lock(filler_.Mutex());
  Restart(Nowhere);
}

void ReadAhead::StartRun(uint64_t at) {
  Restart(at - at % WindowBytes);
  if (fillerIdle_) filler_.Changed().notify_all();
}

// Lazily, so that a store that is never read costs no thread and no
// memory, and again in a child after fork, which inherits no thread. Not
// under the lock, which a child replaces.
void ReadAhead::StartThread() {
  if (filler_.Running()) return;
  if (filler_.Inherited()) {
    filler_.Abandon();
    Restart(Nowhere);
  }
  for (Window &w : windows_)
    if (!w.bytesHeld)
      w.bytesHeld.reset(
          static_cast<uint8_t *>(std::aligned_alloc(Alignment, WindowBytes)));
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  filler_.Start("store-reader", [this] { Fill(); });
}

// The head window is used up and whole (read, or failed and left to the
// caller): when the next one was queued for the bytes that follow it, it
// becomes the head. True when it holds offset; false leaves the choice of a
// new run to the caller.
bool ReadAhead::NextWindowHolds(uint64_t offset) {
  Window &head = windows_[head_];
  const uint64_t next = head.start + WindowBytes;
  if (head.span != WindowBytes || offset < next || offset - next >= WindowBytes)
    return false;
  if (queued_ < 2 && fillAt_ != next) return false;
  head.ready.store(false, std::memory_order_relaxed);
  head_ = (head_ + 1) % Windows;
  --queued_;
  // The filler is woken when half the windows are free, not for each one:
  // it then fills them in one go.
  if (fillerIdle_ && queued_ <= Windows / 2) filler_.Changed().notify_all();
  return true;
}

bool ReadAhead::ReadSlow(uint64_t offset, void *dst, size_t count) {
  if (offset >= size_ || count > size_ - offset) return false;
  if (offset + count > shortEnd_.load(std::memory_order_relaxed)) return false;
  StartThread();
  std::unique_lock<std::mutex> lock(filler_.Mutex());
  const Window &head = windows_[head_];
  const bool ready = running_ && head.ready.load(std::memory_order_relaxed);
  // What a failed read of the head window did not give is the caller's: a
  // new run there would read the bad sectors again.
  if (ready && offset >= head.start && offset - head.start < head.span)
    return false;
  const bool moved = ready && NextWindowHolds(offset);
  if (!moved) StartRun(offset);
  Window &w = windows_[head_];
  if (fillerIdle_ && !w.ready.load(std::memory_order_relaxed))
    filler_.Changed().notify_all();
  readerWaiting_ = true;
  filler_.Changed().wait(
      lock, [&] { return w.ready.load(std::memory_order_relaxed); });
  readerWaiting_ = false;
  lock.unlock();
  if (offset < w.start || offset - w.start + count > w.bytes) return false;
  CopyOut(w, offset, dst, count);
  return true;
}

// Every byte of count at at, or as many as the medium gave before an error
// (error: its errno) or its end (error 0).
size_t ReadAhead::ReadWhole(uint8_t *dst, uint64_t at, size_t count,
                            int &error) const {
  size_t done = 0;
  error = 0;
  while (done < count) {
    const ssize_t n = pread(fd_, dst + done, count - done, off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

// The filler thread: fills the next free window of the run while fewer
// than all are queued. A window that fails is kept as far as it was read
// and the run goes on; one that ends early (the medium shrank) ends it.
void ReadAhead::Fill() {
  std::unique_lock<std::mutex> lock(filler_.Mutex());
  for (;;) {
    fillerIdle_ = true;
    filler_.Changed().wait(lock, [&] {
      return stop_ || (fillAt_ != Nowhere && queued_ < Windows);
    });
    fillerIdle_ = false;
    if (stop_) return;
    const uint64_t generation = generation_, at = fillAt_;
    Window &w = windows_[(head_ + queued_) % Windows];
    ++queued_;
    const size_t want =
        size_ - at < WindowBytes ? size_t(size_ - at) : WindowBytes;
    fillAt_ = want == WindowBytes && at + want < size_ ? at + want : Nowhere;
    lock.unlock();
    int error = 0;
    const size_t got = ReadWhole(w.bytesHeld.get(), at, want, error);
    lock.lock();
    if (generation != generation_) continue;  // the slot was given up
    w.start = at;
    w.bytes = got;
    w.span = want;
    w.ready.store(true, std::memory_order_release);
    if (got < want && !error) {
      fillAt_ = Nowhere;
      if (at + got < shortEnd_.load(std::memory_order_relaxed))
        shortEnd_.store(at + got, std::memory_order_relaxed);
    }
    if (readerWaiting_) filler_.Changed().notify_all();
  }
}

}  // namespace store
