// The blocks a file store wrote, checked against the file's size and holes.
#include "vpc/written_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vpc {

namespace {

// Adds [from, to) to ranges, joining it to the last one where they meet.
void Append(std::vector<ByteRange> &ranges, uint64_t from, uint64_t to) {
  // Clipping in DataBlocks can leave nothing or even a reversed range, which is dropped here.
  if (from >= to) return;
  // Only the last range is looked at, so callers must append in ascending order: [0, 4096) then
  // [4096, 8192) becomes [0, 8192).
  if (!ranges.empty() && ranges.back().to >= from)
    ranges.back().to = std::max(ranges.back().to, to);
  else
    ranges.push_back({from, to});
}

}  // namespace

bool AllZero(const uint8_t *bytes, size_t count) {
  // Comparing the buffer with itself one byte on proves each byte equal to the one before it, and
  // the first is zero. A count of 0 must return early, or count - 1 would wrap.
  return count == 0 ||
         (bytes[0] == 0 && !std::memcmp(bytes, bytes + 1, count - 1));
}

void WrittenData::NoteBlocks(uint64_t offset, const uint8_t *src,
                             size_t count) {
  if (count == 0) return;
  start_ = std::min(start_, offset);
  end_ = std::max(end_, offset + count);
  // Splits the write at block boundaries: 200 bytes at 4000 are tested as [4000, 4096) for block 0
  // and [4096, 4200) for block 1.
  for (uint64_t at = offset; at < offset + count;) {
    const uint64_t block = at / Block;
    const uint64_t next = std::min(offset + count, (block + 1) * Block);
    // A bit once set stays set, even when zeros are written over the block later.
    if (block < blocks_ && !HasData(block) &&
        !AllZero(src + (at - offset), size_t(next - at))) {
      if (data_.empty()) data_.assign((blocks_ + 63) / 64, 0);
      data_[block >> 6] |= uint64_t(1) << (block & 63);
    }
    at = next;
  }
}

void WrittenData::NoteHanded(uint64_t offset, size_t count) {
  uint64_t end = handedEnd_.load(std::memory_order_relaxed);
  // An atomic maximum: a failed exchange reloads end, and the loop stops once another thread has
  // raised it far enough.
  while (offset + count > end &&
         !handedEnd_.compare_exchange_weak(end, offset + count,
                                           std::memory_order_relaxed)) {
  }
}

void WrittenData::DataBlocks(uint64_t from, uint64_t to,
                             std::vector<ByteRange> &out) const {
  if (data_.empty()) return;
  for (uint64_t b = from / Block; b * Block < to && b < blocks_; ++b)
    if (HasData(b))
      Append(out, std::max(from, b * Block), std::min(to, (b + 1) * Block));
}

std::vector<ByteRange> WrittenData::CutOff(uint64_t size) const {
  std::vector<ByteRange> cut;
  DataBlocks(size, handedEnd_.load(std::memory_order_relaxed), cut);
  return cut;
}

std::vector<ByteRange> WrittenData::Missing(int fd, uint64_t size) const {
  std::vector<ByteRange> missing;
  const uint64_t end = std::min(end_, size);
  for (uint64_t at = start_; fd >= 0 && at < end;) {
    const off_t hole = lseek(fd, off_t(at), SEEK_HOLE);
    // The end of a file counts as a hole, so a file without holes stops here. A failed seek also
    // ends the scan.
    if (hole < 0 || uint64_t(hole) >= end) break;
    off_t data = lseek(fd, hole, SEEK_DATA);
    if (data < 0 || uint64_t(data) > end) data = off_t(end);  // ENXIO: none
    DataBlocks(uint64_t(hole), uint64_t(data), missing);
    at = uint64_t(data);
  }
  // Past the end the whole taken span is reported, blocks of zeros included, whereas the hole scan
  // reports only blocks with data.
  if (end_ > size) Append(missing, std::max(start_, size), end_);
  return missing;
}

std::vector<ByteRange> WrittenData::All() const {
  // Before the first write start_ is UINT64_MAX and end_ is 0. Otherwise the single range also
  // covers gaps between writes.
  if (start_ >= end_) return {};
  return {{start_, end_}};
}

}  // namespace vpc
