// The millisecond wait (drvclone only; flpimage uses the kit's delay).
#pragma once

#include <cstdint>

namespace console {

// Waits about ms milliseconds: the kit's delay, or under Windows NT a busy
// loop of the unit's own.
void WaitMs(uint16_t ms);

}  // namespace console
