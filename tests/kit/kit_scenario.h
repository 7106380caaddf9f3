// Helpers of the kit's scenario tests: start-up, and values an entry hands
// back to the test through spare words of the firmware's communication area.
#pragma once

#include <cstdint>

#include "disk/machine/machine.h"
#include "kit/kit.h"
#include "runtime/runtime.h"
#include "tests/harness/harness.h"

namespace kit_scenario {

constexpr uint16_t ReportSegment = 0x0050;

inline void Report(uint8_t slot, uint16_t value) {
  machine::PokeWord(ReportSegment, uint16_t(slot * 2), value);
}
inline uint16_t Reported(const harness::Result &result, uint8_t slot) {
  return result.Word(ReportSegment, uint16_t(slot * 2));
}

inline void Start() {
  runtime::StartRuntime();
  kit::StartKit();
}

// A screen of 'x' in attribute 07h, to see which cells a write touched.
inline std::vector<uint8_t> FilledScreen(uint8_t c = 'x') {
  std::vector<uint8_t> screen;
  for (int i = 0; i < 80 * 25; ++i) {
    screen.push_back(c);
    screen.push_back(0x07);
  }
  return screen;
}

}  // namespace kit_scenario
