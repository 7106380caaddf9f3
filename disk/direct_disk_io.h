// One sector moved past the firmware, by programmed I/O on the primary IDE
// channel's task registers and data port.
#pragma once

#include <cstdint>

namespace disk {

// Same arguments as DiskIO; called only by DiskIO, for cylinder 0 head 0 of
// drive 80h or 81h. Moves one sector (256 words) whatever count says. Sets
// DiskOK: false when the drive has not asked for the data within five
// seconds, or, after a write, stays busy as long or then reports an error.
void DirectDiskIO(char op, uint8_t drive, uint16_t head, uint16_t cylinder,
                  uint16_t sector, uint8_t count);

}  // namespace disk
