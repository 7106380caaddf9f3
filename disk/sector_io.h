// Sector transfers through the disk firmware, one sector per call, and the
// firmware's geometry query. The outcome of a transfer is DiskOK; nothing here
// writes to the screen.
//
// Arguments: op 'R' read or 'W' write (either case); drive 00h/01h floppy,
// 80h/81h hard drive; head and cylinder from 0, sector from 1; count is
// always 1, since SectorBuffer holds one sector.
#pragma once

#include <cstdint>

namespace disk {

// op names a read: 'R' or 'r'.
inline bool IsRead(char op) {
  return op == 'R' || op == 'r';
}

// Points SectorBuffer at the half of SectorRoom that does not cross a 64 KiB
// physical boundary where DOS loaded the program: the firmware's DMA cannot
// cross one and refuses such a transfer (status 09h) outright. Run once at
// start-up, before the first transfer.
void PlaceSectorBuffer();

// Fills SectorBuffer with zero bytes, as every read does first.
void ClearSectorBuffer();

// Firmware 08h: sets CurCylinders, CurHeads, CurSectors from the registers it
// returns. A failed query is not noticed: the fields decode what came back.
void GetDriveParams(uint8_t drive);

// Firmware 00h; the outcome is ignored.
void ResetDrive(uint8_t drive);

// A transfer through the firmware only: refused under RunningUnderNT for
// drives above 01h and, for hard drives, outside the drive's geometry; two
// attempts; never resets the drive.
void BiosDiskIO(char op, uint8_t drive, uint16_t head, uint16_t cylinder,
                uint16_t sector, uint8_t count);

// The transfer the programs use: as BiosDiskIO, plus the direct IDE path for
// cylinder 0 head 0 (DirectDiskIO) while DirectIOAllowed is set and the drive
// answered the identify command, and one drive reset after a final failure.
void DiskIO(char op, uint8_t drive, uint16_t head, uint16_t cylinder,
            uint16_t sector, uint8_t count);

}  // namespace disk
