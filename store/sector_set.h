// A set of a medium's sectors, one bit each, allocated on first use: the
// sectors a store lost, the ones a new image was written, the ones written
// with data.
#pragma once

#include <cstdint>
#include <vector>

#include "store/backing_store.h"

namespace store {

class SectorSet {
 public:
  explicit SectorSet(uint64_t sectors) : sectors_(sectors) {}
  // Nothing was ever put in (a set that costs no memory).
  bool Empty() const { return bits_.empty(); }
  bool Has(uint64_t s) const {
    return !bits_.empty() && (bits_[s >> 6] >> (s & 63) & 1);
  }
  // Sectors [from, to) in or out of the set; taking sectors out of a set
  // never used (every write of a pass that fails none) costs a test.
  void Put(uint64_t from, uint64_t to, bool in) {
    if (bits_.empty() && !in) return;
    Mark(from, to, in);
  }

  // The sectors in the set: their count, the lowest, and their runs.
  LostSectors Summary() const {
    LostSectors lost;
    for (size_t i = bits_.size(); i-- > 0;) {
      if (!bits_[i]) continue;
      lost.count += uint64_t(__builtin_popcountll(bits_[i]));
      lost.first = i * 64 + uint64_t(__builtin_ctzll(bits_[i]));
    }
    for (size_t i = 0; i < bits_.size(); ++i)
      for (uint64_t word = bits_[i]; word; word &= word - 1) {
        const uint64_t s = i * 64 + uint64_t(__builtin_ctzll(word));
        if (!lost.runs.empty() &&
            lost.runs.back().first + lost.runs.back().count == s)
          ++lost.runs.back().count;
        else
          lost.runs.push_back({s, 1});
      }
    return lost;
  }

 private:
  void Mark(uint64_t from, uint64_t to, bool in) {
    if (bits_.empty()) bits_.assign((sectors_ + 63) / 64, 0);
    for (uint64_t s = from; s < to; ++s) {
      const uint64_t bit = uint64_t(1) << (s & 63);
      bits_[s >> 6] = in ? bits_[s >> 6] | bit : bits_[s >> 6] & ~bit;
    }
  }

  uint64_t sectors_;
  std::vector<uint64_t> bits_;
};

}  // namespace store
