// Backing stores of the virtual PC's drives: the bytes behind a drive, in
// memory or in an image file or block device.
//
// Every operation reports its outcome as a StoreError: empty on success,
// otherwise a message for the operator. Nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vpc {

using StoreError = std::string;  // empty: success

class BackingStore {
 public:
  virtual ~BackingStore() = default;

  virtual uint64_t Size() const = 0;
  virtual bool ReadOnly() const = 0;
  // Copies count bytes at offset into dst; the range must lie in the store.
  virtual StoreError Read(uint64_t offset, void *dst, size_t count) = 0;
  // Copies count bytes from src to offset; refused on a read-only store.
  virtual StoreError Write(uint64_t offset, const void *src, size_t count) = 0;
  // Makes every write so far durable (fsync for a file), also reporting a
  // buffered write that failed since the last flush.
  virtual StoreError Flush() = 0;
  // Flush for a signal handler: async-signal-safe, reports nothing.
  virtual void FlushFromSignal() = 0;
  // The store's bytes in memory when reads and writes may use them directly
  // (a memory store, a read-only image), else null: the fast path of the
  // disk firmware.
  virtual uint8_t *Data() = 0;
};

// A store of size zero bytes in memory.
std::shared_ptr<BackingStore> MakeMemoryStore(uint64_t size);
// A store holding bytes.
std::shared_ptr<BackingStore> MakeMemoryStore(std::vector<uint8_t> bytes);

struct OpenedStore {
  std::shared_ptr<BackingStore> store;  // null on failure
  StoreError error;
};

// Opens an image file or a block device, mapped MAP_SHARED for reading (no
// system call per sector). Writes are collected in a buffer of 1 MiB and
// written in one pwrite per run of consecutive sectors, whose writeback
// starts at once; Flush writes the rest and runs fsync. A block device is
// opened O_EXCL, so a mounted one is refused by the kernel, and sized with
// BLKGETSIZE64. When path does not exist and createSize is not 0, a sparse
// image of createSize bytes is created. An empty regular file cannot be mapped
// and is refused.
OpenedStore OpenImage(const std::string &path, bool readOnly,
                      uint64_t createSize = 0);

}  // namespace vpc
