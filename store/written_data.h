// What a file store's writes put on its medium, and the check of it there:
// another program may cut the file short or punch holes in it behind the
// store's back, and the writes it took away are lost.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/sector_set.h"
#include "store/store_common.h"

namespace store {

// Whether the count bytes at bytes are all zero.
bool AllZero(const uint8_t *bytes, size_t count);

// Bytes [from, to) of a store.
struct ByteRange {
  uint64_t from = 0, to = 0;
};

class WrittenData {
 public:
  // holes: the medium is a regular file, whose holes and cuts are checked
  // to the sector; a device's size only is.
  WrittenData(uint64_t size, bool holes)
      : sectors_(holes ? (size + Sector - 1) / Sector : 0), data_(sectors_) {}

  // count bytes from src are taken for offset; on the emulation's thread.
  // Inline for a sector that holds data already (a sector written again).
  void Note(uint64_t offset, const uint8_t *src, size_t count) {
    const uint64_t sector = offset / Sector;
    if (count == Sector && offset % Sector == 0 && sector < sectors_ &&
        HasData(sector) && offset >= start_ && offset + count <= end_)
      return;
    NoteSectors(offset, src, count);
  }
  // count bytes at offset went to the kernel; from any thread.
  void NoteHanded(uint64_t offset, size_t count);

  // What was handed over and the medium, now size bytes long, has no more:
  // the sectors written with data past its end.
  std::vector<ByteRange> CutOff(uint64_t size) const;
  // Everything taken past the end of a medium of size bytes, and, in the
  // regular file fd, the sectors written with data that are holes now or
  // read as zeros beside a hole (a cut or a hole that began or ended inside
  // a filesystem block zeroed the rest of it without making it a hole).
  std::vector<ByteRange> Missing(int fd, uint64_t size) const;
  // Everything taken: [first byte, last byte], or nothing.
  std::vector<ByteRange> All() const;

 private:
  void NoteSectors(uint64_t offset, const uint8_t *src, size_t count);
  bool HasData(uint64_t sector) const { return data_.Has(sector); }
  // Appends the sectors with data among [from, to) to out, as byte ranges.
  void DataSectors(uint64_t from, uint64_t to,
                   std::vector<ByteRange> &out) const;
  // Appends the sectors with data of block of the regular file fd that
  // read as zeros.
  void ZeroedSectors(int fd, uint64_t block, std::vector<ByteRange> &out) const;

  uint64_t sectors_;  // 0: no record of data kept
  // A bit per sector written with bytes other than zero, from the first
  // such write on: a sector of zeros may well be a hole (a filesystem that
  // compresses stores it as one), a sector of data never is.
  SectorSet data_;
  uint64_t start_ = UINT64_MAX, end_ = 0;  // taken
  std::atomic<uint64_t> handedEnd_{0};
};

}  // namespace store
