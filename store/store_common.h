// What the store's files share: the units a medium is handled in, range
// checks, alignment, and the file-size limit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disk/machine/pc_facts.h"
#include "store/backing_store.h"

namespace store {

constexpr uint64_t Sector = pc::SectorBytes;
constexpr uint64_t Block = 4096;    // the unit a filesystem allocates
constexpr size_t Alignment = 4096;  // of a buffer for direct access

inline StoreError RangeError(uint64_t offset, size_t count, uint64_t size) {
  return {.what = StoreError::OutOfRange,
          .offset = offset,
          .count = count,
          .size = size};
}

inline bool InRange(uint64_t offset, size_t count, uint64_t size) {
  return offset <= size && count <= size - offset;
}

inline uint64_t AlignDown(uint64_t value, uint64_t unit) {
  return value / unit * unit;
}
inline uint64_t AlignUp(uint64_t value, uint64_t unit) {
  return AlignDown(value + unit - 1, unit);
}

// The file-size limit (ulimit -f) in bytes: a file ends there as a full
// disk would.
uint64_t FileSizeLimit();

}  // namespace store
