// The start-up probe of one hard drive: the CMOS hard-disk types, the
// drive's first sector through the firmware, the identify command on the
// primary IDE channel and, for a drive that answers it, its first two
// sectors again by the direct path and its partition table.
#pragma once

#include <cstdint>

namespace disk {

// Drive 80h or 81h. Settles IDEPresent and BiosOnlyDrive of the drive (and
// the IDEPresent entry that the CMOS lists no type for), may raise
// HardDriveCount to 2 (drive 81h readable), and leaves DirectIOAllowed
// false. Touches no port under DOS 10 or later, under Windows in enhanced
// mode or on a machine that is not AT class.
void ProbeDrive(uint8_t drive);

}  // namespace disk
