// What scenario entries hand back besides the screen: values written to spare
// words of the firmware's communication area (0050:0000), which the test reads
// from the final memory; and screens to start a machine with.
#pragma once

#include <cstdint>
#include <vector>

#include "disk/machine/machine.h"
#include "tests/harness/harness.h"

namespace harness {

constexpr uint16_t ReportSegment = 0x0050;

// Called by the entry, in the child.
inline void Report(uint8_t slot, uint16_t value) {
  machine::PokeWord(ReportSegment, uint16_t(slot * 2), value);
}

// Called by the test, on the result.
inline uint16_t Reported(const Result &result, uint8_t slot) {
  return result.Word(ReportSegment, uint16_t(slot * 2));
}

// A text page of c in attribute attr (vpc::VideoConfig::screen), to see
// which cells a write touched.
inline std::vector<uint8_t> FilledScreen(uint8_t c, uint8_t attr = 0x07) {
  std::vector<uint8_t> screen;
  for (int i = 0; i < 80 * 25; ++i) {
    screen.push_back(c);
    screen.push_back(attr);
  }
  return screen;
}

}  // namespace harness
