// The write-behind chunks and their writer thread.
//
// The emulation alone fills chunks and moves filling_; the writer thread
// alone writes them and moves writing_. A chunk's state says whose it is:
// Free (the emulation's, empty unless it is the one being filled) or Queued
// (handed over, the writer's until it is Free again).
#include "store/write_behind.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace store {

WriteBehind::WriteBehind(int fd, std::function<void(uint64_t, size_t)> written,
                         size_t sector)
    : fd_(fd), written_(std::move(written)), sector_(sector) {}

WriteBehind::~WriteBehind() {
  Drain();
  if (writer_.Running()) writer_.Stop(stop_);
}

namespace {

// Copies whole 16-byte units past the cache: the lines of a chunk were last
// read by the writer thread, most likely on another core, and a plain store
// would first fetch each of them back (measured on a long copy: a tenth
// to a fifth of its time). The stores are weakly ordered: Fence makes them
// visible before a chunk changes hands.
void StreamCopy(uint8_t *to, const void *from, size_t count) {
#if defined(__SSE2__)
  if ((reinterpret_cast<uintptr_t>(to) | count) % 16 == 0) {
    const auto *in = static_cast<const __m128i *>(from);
    auto *out = reinterpret_cast<__m128i *>(to);
    const size_t units = count / 16;
    size_t i = 0;
    // A cache line a step: a quarter of the loop's own instructions.
    for (; i + 4 <= units; i += 4) {
      const __m128i a = _mm_loadu_si128(in + i);
      const __m128i b = _mm_loadu_si128(in + i + 1);
      const __m128i c = _mm_loadu_si128(in + i + 2);
      const __m128i d = _mm_loadu_si128(in + i + 3);
      _mm_stream_si128(out + i, a);
      _mm_stream_si128(out + i + 1, b);
      _mm_stream_si128(out + i + 2, c);
      _mm_stream_si128(out + i + 3, d);
    }
    for (; i < units; ++i) _mm_stream_si128(out + i, _mm_loadu_si128(in + i));
    return;
  }
#endif
  std::memcpy(to, from, count);
}

void Fence() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

// The length grows after the bytes are in, for WriteOutFromSignal.
void WriteBehind::Hold(Chunk &c, size_t at, const void *src, size_t count) {
  StreamCopy(c.data.get() + at, src, count);
  if (at + count > c.bytes.load(std::memory_order_relaxed))
    c.bytes.store(at + count, std::memory_order_release);
}

void WriteBehind::WriteSlow(uint64_t offset, const void *src, size_t count) {
  StartThread();
  const auto *bytes = static_cast<const uint8_t *>(src);
  while (count) {
    Chunk &c = chunks_[filling_];
    const size_t held = c.bytes.load(std::memory_order_relaxed);
    const bool continues = offset >= c.offset && offset - c.offset <= held &&
                           offset - c.offset < ChunkBytes;
    if (held && !continues) {
      HandOver();
      continue;
    }
    if (!held) c.offset = offset;
    const size_t at = size_t(offset - c.offset);
    const size_t n = count < ChunkBytes - at ? count : ChunkBytes - at;
    Hold(c, at, bytes, n);
    bytes += n;
    offset += n;
    count -= n;
    if (count) HandOver();
  }
}

// Queues the chunk being filled and makes the next one the emulation's,
// waiting for the writer to free it.
void WriteBehind::HandOver() {
  Chunk &c = chunks_[filling_];
  if (c.bytes.load(std::memory_order_relaxed) == 0) return;
  Fence();
  std::unique_lock<std::mutex> lock(writer_.Mutex());
  c.state.store(State::Queued, std::memory_order_release);
  queued_.fetch_add(1, std::memory_order_release);
  filling_ = (filling_ + 1) % Chunks;
  // The writer is woken when half the chunks are queued, not for each one,
  // or when the emulation must wait for it.
  Chunk &next = chunks_[filling_];
  const bool nextBusy =
      next.state.load(std::memory_order_relaxed) != State::Free;
  if (writerIdle_ &&
      (nextBusy || queued_.load(std::memory_order_relaxed) >= Chunks / 2))
    writer_.Changed().notify_all();
  emulationWaiting_ = true;
  writer_.Changed().wait(lock, [&] {
    return next.state.load(std::memory_order_relaxed) == State::Free;
  });
  emulationWaiting_ = false;
}

std::vector<WriteFailure> WriteBehind::Drain() {
  // A child after fork may hold writes without a thread of its own yet.
  if (!writer_.Running() && Pending()) StartThread();
  if (writer_.Running()) {
    HandOver();
    std::unique_lock<std::mutex> lock(writer_.Mutex());
    if (writerIdle_) writer_.Changed().notify_all();
    emulationWaiting_ = true;
    writer_.Changed().wait(
        lock, [&] { return queued_.load(std::memory_order_relaxed) == 0; });
    emulationWaiting_ = false;
  }
  std::vector<WriteFailure> failures;
  failures.swap(failures_);
  return failures;
}

// Lazily, so that a store that is never written costs no thread and no
// memory; again in a child after fork, which inherits no thread. There the
// chunks handed over are the parent's to write; the one being filled has
// the child's writes too and is kept.
void WriteBehind::StartThread() {
  if (writer_.Running()) return;
  if (writer_.Inherited()) writer_.Abandon();
  for (unsigned i = 0; i < Chunks; ++i) {
    Chunk &c = chunks_[i];
    if (!c.data)
      c.data.reset(
          static_cast<uint8_t *>(std::aligned_alloc(Alignment, ChunkBytes)));
    if (i != filling_) c.bytes.store(0, std::memory_order_relaxed);
    c.state.store(State::Free, std::memory_order_relaxed);
  }
  writing_.store(filling_, std::memory_order_relaxed);
  queued_.store(0, std::memory_order_relaxed);
  writer_.Start("store-writer", [this] { WriteChunks(); });
}

bool WriteBehind::WriteWhole(const uint8_t *src, uint64_t at, size_t count,
                             int &error) {
  while (count) {
    const ssize_t n = pwrite(fd_, src, count, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n == 0 ? EIO : errno;
      return false;
    }
    src += n;
    at += uint64_t(n);
    count -= size_t(n);
  }
  return true;
}

// Adds a failed range, joined to the last one where it follows it with the
// same error; on the writer thread, under its lock.
void WriteBehind::Failure(uint64_t offset, size_t bytes, int error) {
  if (!failures_.empty()) {
    WriteFailure &last = failures_.back();
    if (last.error == error && last.offset + last.bytes == offset) {
      last.bytes += bytes;
      return;
    }
  }
  failures_.push_back({offset, bytes, error});
}

// A chunk the medium refused whole: each sector again on its own, so that
// the good ones reach it and the failures name only the bad ones.
void WriteBehind::WriteSectors(const Chunk &c, size_t count) {
  for (size_t at = 0; at < count; at += sector_) {
    const size_t n = count - at < sector_ ? count - at : sector_;
    int error = 0;
    const bool written = WriteWhole(c.data.get() + at, c.offset + at, n, error);
    if (written && written_) written_(c.offset + at, n);
    if (written) continue;
    std::lock_guard<std::mutex> lock(writer_.Mutex());
    Failure(c.offset + at, n, error);
  }
}

// Off the writer's lock.
void WriteBehind::WriteChunk(const Chunk &c, size_t count) {
  int error = 0;
  if (!WriteWhole(c.data.get(), c.offset, count, error)) {
    WriteSectors(c, count);
    return;
  }
  if (written_) written_(c.offset, count);
}

// The writer thread: the oldest queued chunk, written, then freed; at the
// stop, once every queued chunk is written.
void WriteBehind::WriteChunks() {
  std::unique_lock<std::mutex> lock(writer_.Mutex());
  for (;;) {
    Chunk &c = chunks_[writing_.load(std::memory_order_relaxed)];
    writerIdle_ = true;
    writer_.Changed().wait(lock, [&] {
      return stop_ || c.state.load(std::memory_order_relaxed) == State::Queued;
    });
    writerIdle_ = false;
    if (c.state.load(std::memory_order_relaxed) != State::Queued) return;
    lock.unlock();
    WriteChunk(c, c.bytes.load(std::memory_order_acquire));
    lock.lock();
    c.bytes.store(0, std::memory_order_relaxed);
    c.state.store(State::Free, std::memory_order_release);
    queued_.fetch_sub(1, std::memory_order_release);
    writing_.store((writing_.load(std::memory_order_relaxed) + 1) % Chunks,
                   std::memory_order_relaxed);
    if (emulationWaiting_) writer_.Changed().notify_all();
  }
}

void WriteBehind::WriteOutFromSignal() {
  Fence();
  const unsigned first = writing_.load(std::memory_order_relaxed);
  for (unsigned i = 0; i < Chunks; ++i) {
    Chunk &c = chunks_[(first + i) % Chunks];
    const size_t count = c.bytes.load(std::memory_order_acquire);
    int error = 0;
    if (count && c.data) WriteWhole(c.data.get(), c.offset, count, error);
  }
}

}  // namespace store
