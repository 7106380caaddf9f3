// The blocks a file store wrote, checked against the file's size and holes.
#include "store/written_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace store {

namespace {

// Adds [from, to) to ranges, joining it to the last one where they meet.
void Append(std::vector<ByteRange> &ranges, uint64_t from, uint64_t to) {
  // An empty or reversed range adds nothing, so callers may pass clipped bounds without testing
  // them first.
  if (from >= to) return;
  // Only the end of the last range moves: [0, 512) followed by [512, 1024) becomes [0, 1024),
  // since meeting ends count as joined.
  if (!ranges.empty() && ranges.back().to >= from)
    ranges.back().to = std::max(ranges.back().to, to);
  else
    ranges.push_back({from, to});
}

}  // namespace

bool AllZero(const uint8_t *bytes, size_t count) {
  // Comparing the bytes with themselves shifted by one proves each equal to the next, so a zero
  // first byte makes them all zero. The count is tested first because bytes[0] may not exist.
  return count == 0 ||
         (bytes[0] == 0 && !std::memcmp(bytes, bytes + 1, count - 1));
}

void WrittenData::NoteSectors(uint64_t offset, const uint8_t *src,
                              size_t count) {
  if (count == 0) return;
  // One span covers the writes, gaps between them included; an empty write must not get here, as
  // it would still stretch the span.
  start_ = std::min(start_, offset);
  end_ = std::max(end_, offset + count);
  for (uint64_t at = offset; at < offset + count;) {
    const uint64_t sector = at / Sector;
    const uint64_t next = std::min(offset + count, (sector + 1) * Sector);
    // HasData comes first to spare the scan of a sector already marked. A mark stays when zeros
    // are written later.
    if (sector < sectors_ && !HasData(sector) &&
        !AllZero(src + (at - offset), size_t(next - at))) {
      data_.Put(sector, sector + 1, true);
    }
    at = next;
  }
}

void WrittenData::NoteHanded(uint64_t offset, size_t count) {
  uint64_t end = handedEnd_.load(std::memory_order_relaxed);
  // A failed exchange reloads end, so the loop stops once another thread has stored an equal or
  // higher value; the mark never goes down.
  while (offset + count > end &&
         !handedEnd_.compare_exchange_weak(end, offset + count,
                                           std::memory_order_relaxed)) {
  }
}

void WrittenData::DataSectors(uint64_t from, uint64_t to,
                              std::vector<ByteRange> &out) const {
  if (data_.Empty()) return;
  for (uint64_t s = from / Sector; s * Sector < to && s < sectors_; ++s)
    if (HasData(s))
      Append(out, std::max(from, s * Sector), std::min(to, (s + 1) * Sector));
}

void WrittenData::ZeroedSectors(int fd, uint64_t block,
                                std::vector<ByteRange> &out) const {
  uint8_t bytes[Block];
  const ssize_t n = pread(fd, bytes, Block, off_t(block * Block));
  for (size_t at = 0; n > 0 && at + Sector <= size_t(n); at += Sector) {
    const uint64_t sector = (block * Block + at) / Sector;
    if (sector < sectors_ && HasData(sector) && AllZero(bytes + at, Sector))
      Append(out, sector * Sector, (sector + 1) * Sector);
  }
}

std::vector<ByteRange> WrittenData::CutOff(uint64_t size) const {
  std::vector<ByteRange> cut;
  DataSectors(size, handedEnd_.load(std::memory_order_relaxed), cut);
  return cut;
}

std::vector<ByteRange> WrittenData::Missing(int fd, uint64_t size) const {
  std::vector<ByteRange> missing;
  const uint64_t end = std::min(end_, size);
  uint64_t checked = UINT64_MAX;  // the block after the last hole
  // Without a file or a record of data the walk is skipped, and only the part past the medium's
  // end is reported.
  for (uint64_t at = start_; fd >= 0 && !data_.Empty() && at < end;) {
    // The end of a file counts as a hole, so a file without holes gives its size here and the walk
    // ends.
    const off_t hole = lseek(fd, off_t(at), SEEK_HOLE);
    if (hole < 0 || uint64_t(hole) >= end) break;
    off_t data = lseek(fd, hole, SEEK_DATA);
    if (data < 0 || uint64_t(data) > end) data = off_t(end);  // ENXIO: none
    // For a hole in the first block this wraps around, so the next line tests the hole's offset
    // before the value is used.
    const uint64_t before = uint64_t(hole) / Block - 1;
    if (uint64_t(hole) >= Block && before != checked)
      ZeroedSectors(fd, before, missing);
    DataSectors(uint64_t(hole), uint64_t(data), missing);
    // Where one block of data lies between two holes, it is both the block after the first and the
    // block before the second; remembering it avoids reading it twice.
    checked = uint64_t(data) / Block;
    if (uint64_t(data) < end) ZeroedSectors(fd, checked, missing);
    at = uint64_t(data);
  }
  if (end_ > size) Append(missing, std::max(start_, size), end_);
  return missing;
}

std::vector<ByteRange> WrittenData::All() const {
  if (start_ >= end_) return {};
  return {{start_, end_}};
}

}  // namespace store
