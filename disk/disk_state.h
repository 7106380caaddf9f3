// The disk services' program-wide state: the one transfer buffer, the outcome
// of the last transfer, the geometry last queried, and the facts the start-up
// census and the drive probe settle about the machine.
#pragma once

#include <cstdint>

#include "disk/machine/pc_facts.h"

namespace disk {

constexpr uint8_t FirstHardDrive = pc::drive::FirstHard;

// Cylinders, heads and sectors per track of one drive, as the firmware's
// geometry query reports them.
struct DriveGeometry {
  uint16_t cylinders;
  uint16_t heads;
  uint16_t sectors;
};

// ---- State

// Room for the transfer buffer: two sectors, of which SectorBuffer is the one
// that lies within one 64 KiB block of physical memory (PlaceSectorBuffer).
extern uint8_t SectorRoom[2 * pc::SectorBytes];
// The only transfer buffer, pc::SectorBytes bytes: every read lands here, every
// write comes from here.
extern uint8_t *SectorBuffer;
// True when the last transfer moved its sector.
extern bool DiskOK;

// Geometry of the drive last queried: highest cylinder + 1, highest head + 1,
// highest sector number.
extern uint16_t CurCylinders, CurHeads, CurSectors;

// Lets DiskIO take the direct IDE path for cylinder 0 head 0.
extern bool DirectIOAllowed;
// The ROM model byte says AT class (FCh).
extern bool ATClassMachine;
// Per hard drive (index drive - 80h): it answered the IDE identify command.
extern bool IDEPresent[2];
// Per hard drive: the firmware reads it although the CMOS lists no type.
extern bool BiosOnlyDrive[2];
// DOS reports 10.00 or later: the probe leaves the IDE channel alone.
extern bool DosTenOrLater;
// Hard drives among 80h and 81h that answered at start-up (0 to 2).
extern uint8_t HardDriveCount;
// The last partition-table scan found an active entry.
extern bool ActivePartitionFound;

}  // namespace disk
