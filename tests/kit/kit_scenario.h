// Helpers of the kit's scenario tests: start-up, and values an entry hands
// back to the test through spare words of the firmware's communication area.
#pragma once

#include <cstdint>

#include "disk/machine/machine.h"
#include "kit/kit.h"
#include "runtime/runtime.h"
#include "tests/harness/harness.h"
#include "tests/harness/report.h"

namespace kit_scenario {

using harness::Report;
using harness::Reported;

inline void Start() {
  runtime::StartRuntime();
  kit::StartKit();
}

// A screen of 'x' in attribute 07h, to see which cells a write touched.
inline std::vector<uint8_t> FilledScreen(uint8_t c = 'x') {
  return harness::FilledScreen(c);
}

}  // namespace kit_scenario
