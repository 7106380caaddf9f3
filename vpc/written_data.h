// What a file store's writes put on its medium, and the check of it there:
// another program may cut the file short or punch holes in it behind the
// store's back, and the writes it took away are lost.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vpc {

// Whether the count bytes at bytes are all zero.
bool AllZero(const uint8_t *bytes, size_t count);

// Bytes [from, to) of a store.
struct ByteRange {
  uint64_t from = 0, to = 0;
};

class WrittenData {
 public:
  explicit WrittenData(uint64_t size) : blocks_((size + Block - 1) / Block) {}

  // count bytes from src are taken for offset; on the emulation's thread.
  // Inline for a write within one block that holds data already (most
  // sectors of a pass): only the range taken grows.
  void Note(uint64_t offset, const uint8_t *src, size_t count) {
    const uint64_t block = offset / Block;
    if (count && block == (offset + count - 1) / Block && block < blocks_ &&
        HasData(block)) {
      if (offset < start_) start_ = offset;
      if (offset + count > end_) end_ = offset + count;
      return;
    }
    NoteBlocks(offset, src, count);
  }
  // count bytes at offset went to the kernel; from any thread.
  void NoteHanded(uint64_t offset, size_t count);

  // What was handed over and the medium, now size bytes long, has no more:
  // the blocks written with data past its end.
  std::vector<ByteRange> CutOff(uint64_t size) const;
  // Everything taken past the end of a medium of size bytes, and, in the
  // regular file fd, the blocks written with data that are holes now.
  std::vector<ByteRange> Missing(int fd, uint64_t size) const;
  // Everything taken: [first byte, last byte], or nothing.
  std::vector<ByteRange> All() const;

 private:
  static constexpr uint64_t Block = 4096;  // the unit of a hole

  void NoteBlocks(uint64_t offset, const uint8_t *src, size_t count);
  bool HasData(uint64_t block) const {
    return !data_.empty() && (data_[block >> 6] >> (block & 63) & 1);
  }
  // Appends the blocks with data among [from, to) to out, as byte ranges.
  void DataBlocks(uint64_t from, uint64_t to,
                  std::vector<ByteRange> &out) const;

  uint64_t blocks_;
  // A bit per block written with bytes other than zero, from the first
  // such write on: a block of zeros may well be a hole (a filesystem that
  // compresses stores it as one), a block of data never is.
  std::vector<uint64_t> data_;
  uint64_t start_ = UINT64_MAX, end_ = 0;  // taken
  std::atomic<uint64_t> handedEnd_{0};
};

}  // namespace vpc
