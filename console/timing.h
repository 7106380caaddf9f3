// Waits and the time-of-day timer.
#pragma once

#include <cstdint>

namespace console {

// Waits about ms milliseconds: the kit's delay, or under Windows NT a busy
// loop of the unit's own (drvclone only; flpimage uses the kit's delay).
void WaitMs(uint16_t ms);

// The DOS time of day in hundredths of a second since midnight, minus start,
// as an absolute difference. With start 0 it is the time of day itself.
uint32_t ElapsedHundredths(uint32_t start);

}  // namespace console
