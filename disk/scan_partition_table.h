// The partition-table scan of a hard drive's first sector.
#pragma once

#include <cstdint>

namespace disk {

// Drive 80h or 81h: queries its geometry, reads its first sector (by the
// direct path when the drive answered the identify command, leaving
// DirectIOAllowed set) and sets ActivePartitionFound when the sector has the
// boot signature and an entry whose boot indicator is exactly 80h.
void ScanPartitionTable(uint8_t drive);

}  // namespace disk
