// The time-of-day timer.
#pragma once

#include <cstdint>

namespace console {

// The DOS time of day in hundredths of a second since midnight, minus start,
// as an absolute difference. With start 0 it is the time of day itself.
uint32_t ElapsedHundredths(uint32_t start);

}  // namespace console
