// Writes of an image file or block device handed to the kernel by a thread
// of their own: the emulation collects consecutive bytes in a chunk, and a
// full chunk, or one that a write elsewhere ends, goes to the writer
// thread, which pwrites it while the emulation fills the next. Chunks are
// written in the order they were handed over, so a later write of the same
// bytes always lands last. A chunk whose write fails is written again a
// sector at a time, so that only the sectors the medium refuses are lost;
// chunks are aligned for direct access (O_DIRECT).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "store/store_common.h"
#include "store/worker_thread.h"

namespace store {

// A write the writer thread could not do.
struct WriteFailure {
  uint64_t offset = 0;
  size_t bytes = 0;
  int error = 0;  // errno
};

class WriteBehind {
 public:
  static constexpr size_t ChunkBytes = size_t(1) << 18;
  static constexpr unsigned Chunks = 8;

  // written, when given, runs on the writer thread after each range it
  // wrote, for what should follow the write there (starting writeback).
  // sector: the unit a failed chunk is split into (the medium's sector).
  explicit WriteBehind(
      int fd, std::function<void(uint64_t offset, size_t count)> written = {},
      size_t sector = Sector);
  ~WriteBehind();  // drains first
  WriteBehind(const WriteBehind &) = delete;
  WriteBehind &operator=(const WriteBehind &) = delete;

  // Collects count bytes for offset, waiting for a free chunk where all
  // are being written.
  void Write(uint64_t offset, const void *src, size_t count) {
    Chunk &c = chunks_[filling_];
    const size_t held = c.bytes.load(std::memory_order_relaxed);
    if (held && offset >= c.offset && offset - c.offset <= held &&
        offset - c.offset + count <= ChunkBytes) {
      Hold(c, size_t(offset - c.offset), src, count);
      return;
    }
    WriteSlow(offset, src, count);
  }
  // True while written bytes have not all reached the kernel.
  bool Pending() const {
    return chunks_[filling_].bytes.load(std::memory_order_relaxed) != 0 ||
           queued_.load(std::memory_order_acquire) != 0;
  }
  // Hands over the chunk being filled and waits until every chunk has been
  // written; returns what failed since the last Drain, oldest first.
  std::vector<WriteFailure> Drain();
  // For a signal handler: writes every chunk not yet written, without
  // locks or waits, in the order they were handed over; a chunk the writer
  // thread is writing at that moment is written twice.
  void WriteOutFromSignal();

 private:
  enum class State : uint8_t { Free, Queued };
  struct FreeChunk {
    void operator()(uint8_t *bytes) const { std::free(bytes); }
  };
  struct Chunk {
    std::unique_ptr<uint8_t[], FreeChunk> data;  // cache-line aligned
    uint64_t offset = 0;
    std::atomic<size_t> bytes{0};
    std::atomic<State> state{State::Free};
  };

  static void Hold(Chunk &c, size_t at, const void *src, size_t count);
  void WriteSlow(uint64_t offset, const void *src, size_t count);
  void HandOver();
  void StartThread();
  void WriteChunks();
  bool WriteWhole(const uint8_t *src, uint64_t at, size_t count, int &error);
  void WriteChunk(const Chunk &c, size_t count);
  void WriteSectors(const Chunk &c, size_t count);
  void Failure(uint64_t offset, size_t bytes, int error);

  const int fd_;
  const std::function<void(uint64_t, size_t)> written_;
  const size_t sector_;
  Chunk chunks_[Chunks];
  unsigned filling_ = 0;              // the emulation's chunk
  std::atomic<unsigned> writing_{0};  // the oldest chunk handed over
  std::atomic<unsigned> queued_{0};
  std::vector<WriteFailure> failures_;  // under the writer's lock
  bool writerIdle_ = false, emulationWaiting_ = false, stop_ = false;
  WorkerThread writer_;
};

}  // namespace store
