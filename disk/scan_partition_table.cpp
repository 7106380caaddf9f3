/*
 * Decides whether a hard drive's first sector holds an active partition, working on the shared
 * SectorBuffer after DiskOK reports the read.
 */
#include "disk/scan_partition_table.h"

#include "disk/boot_signature.h"
#include "disk/disk_state.h"
#include "disk/machine/pc_facts.h"
#include "disk/sector_io.h"

namespace disk {

namespace {

void ReadFirstSector(uint8_t drive) {
  if (IDEPresent[drive - FirstHardDrive]) {
    // Stays set on return unless the direct transfer fails; DiskIO then clears it and reads
    // through the firmware.
    DirectIOAllowed = true;
    DiskIO('R', drive, 0, 0, 1, 1);
  } else {
    BiosDiskIO('R', drive, 0, 0, 1, 1);
  }
}

// The entries in order; the first active one settles it.
bool HasActiveEntry() {
  for (uint8_t e = 0; e < pc::mbr::Entries; ++e)
    if (SectorBuffer[pc::mbr::PartitionTable + e * pc::mbr::EntrySize] ==
        pc::mbr::ActiveEntry)
      return true;
  return false;
}

}  // namespace

void ScanPartitionTable(uint8_t drive) {
  GetDriveParams(drive);
  // Cleared before the read, so an early return cannot leave an earlier drive's result standing.
  ActivePartitionFound = false;
  ReadFirstSector(drive);
  if (!DiskOK || !HasBootSignature()) return;
  ActivePartitionFound = HasActiveEntry();
}

}  // namespace disk
