// Backing stores of the virtual PC's drives: the bytes behind a drive, in
// memory or in an image file or block device.
//
// Every operation reports its outcome as a StoreError (store_error.h):
// false on success, otherwise what failed, for the front end to put in
// words. Nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/store_error.h"

namespace store {

// Sectors of 512 bytes whose last write did not reach the medium.
struct LostSectors {
  uint64_t count = 0;
  uint64_t first = 0;  // the lowest of them, when count is not 0
  struct Run {
    uint64_t first = 0, count = 0;
  };
  std::vector<Run> runs;  // all of them, in order
  // What another program did to the medium meanwhile, seen first
  // (CutByAnother, HolesMade); None when nothing was seen.
  StoreError changed;
  // Why the first write that failed did (the medium refused it, no room);
  // None when none failed.
  StoreError cause;
};

class BackingStore {
 public:
  virtual ~BackingStore() = default;

  virtual uint64_t Size() const = 0;
  virtual bool ReadOnly() const = 0;
  // The path the store was opened at, which the front end's words for its
  // errors name; empty for a store in memory.
  virtual const std::string &Path() const = 0;
  // Copies count bytes at offset into dst; the range must lie in the store.
  // A medium cut short meanwhile fails the read.
  virtual StoreError Read(uint64_t offset, void *dst, size_t count) = 0;
  // Copies count bytes from src to offset; refused on a read-only store.
  // Success means the bytes will reach the medium: their room on it is
  // secured. A write that fails leaves the call's sectors lost until a
  // later write of them succeeds.
  virtual StoreError Write(uint64_t offset, const void *src, size_t count) = 0;
  // Hands every write so far to the kernel, so that they survive the end of
  // the process however it comes. Called before the front end shows any
  // progress.
  virtual void Push() = 0;
  // Push, then makes every write durable (fsync for a file); reports a
  // sync that failed since the last flush (a write that failed on its way
  // out is lost, not a failure of the flush: see Lost). Then checks the
  // medium still holds what was written (its size, a file's holes): what
  // another program took away is lost, not a failure of the flush. A sync
  // that fails leaves every write of the run in doubt: all are lost.
  virtual StoreError Flush() = 0;
  // Flush for a signal handler: async-signal-safe, reports nothing.
  virtual void FlushFromSignal() = 0;
  // What did not reach the medium, so far. A file found shorter than what
  // was written to it (checked as its room is reserved) loses what it no
  // longer holds.
  virtual LostSectors Lost() const = 0;
  // True once a write of at least one byte was asked for, whatever came
  // of it.
  bool WriteAsked() const { return writeAsked_; }
  // The store's bytes in memory when reads and writes may use them directly
  // (a memory store), else null: the fast path of the disk firmware.
  virtual uint8_t *Data() = 0;

 protected:
  bool writeAsked_ = false;
};

// A store of size zero bytes in memory.
std::shared_ptr<BackingStore> MakeMemoryStore(uint64_t size);
// A store holding bytes.
std::shared_ptr<BackingStore> MakeMemoryStore(std::vector<uint8_t> bytes);

struct OpenedStore {
  std::shared_ptr<BackingStore> store;  // null on failure
  StoreError error;
  bool created = false;  // this call made the file (also when it then failed)
  // What was opened, from fstat: the file's device and inode; for a block
  // device its device number.
  uint64_t device = 0, inode = 0, deviceNumber = 0;
  bool blockDevice = false;
};

// Opens an image file or a block device. Reads come from read-ahead
// windows (8 of 512 KiB) that a thread of the store fills with pread, and
// otherwise from a window of 1 MiB read with pread at once (nothing is
// mapped, so a file cut short fails reads instead of raising SIGBUS).
// Writes are collected in chunks (8 of 256 KiB) of consecutive sectors that
// a writer thread hands to the kernel in one pwrite each; Push waits for
// it. A file's room is reserved ahead with fallocate before a write is
// taken, so that a full disk fails the very sector that has no room, and a
// file cut short fails writes past its new end instead of growing it again.
// Past the file-size limit (ulimit -f) there is no room either, and a new
// image is made only as large as the limit lets it be.
// A filesystem that cannot reserve has every write passed to the kernel at
// once. Every 64 MiB written are synced by a thread of the store and then
// dropped from the page cache, so that a long pass holds only the last of
// them there. Flush writes the rest, runs fsync and drops it all.
//
// A block device is read and written sector-exact: opened for direct
// access (O_DIRECT, where the device allows it), its windows read directly,
// a read the windows cannot serve reads one sector, and a chunk that fails
// is written again a sector at a time; so a bad sector costs itself alone.
// A device whose logical sectors are not 512 bytes is refused.
//
// A regular file is locked (flock: exclusive when writable, shared when
// read-only) for as long as the store is open; a file locked by another
// program is refused. A block device is opened O_EXCL, so a mounted one
// is refused by the kernel, and sized with BLKGETSIZE64. When path does not
// exist and createSize is not 0, a sparse image of createSize bytes is
// created (never through an existing name, a dangling link included); it
// stays sparse: a sector of zeros written where it still is a hole leaves
// the hole. An empty regular file is refused.
OpenedStore OpenImage(const std::string &path, bool readOnly,
                      uint64_t createSize = 0);

}  // namespace store
