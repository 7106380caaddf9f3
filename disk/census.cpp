#include "disk/census.h"

#include "console/environment.h"
#include "disk/disk_state.h"
#include "disk/machine/machine.h"
#include "disk/sector_io.h"

namespace disk {

uint16_t DosVersion;

namespace {

constexpr uint16_t WindowsNTVersion = 1000;  // DOS 10.00 and later
constexpr uint8_t ATModelByte = 0xFC;
constexpr uint16_t RomSegment = 0xF000, ModelByteOffset = 0xFFFE;

void TakeDosVersion() {
  const machine::DosVersionRegs regs = machine::DosGetVersion();
  DosVersion = uint16_t(regs.al * 100 + regs.ah);
  DosTenOrLater = DosVersion >= WindowsNTVersion;
  // A DOS of 10.00 or more is what Windows NT reports; never cleared here.
  if (DosTenOrLater) console::RunningUnderNT = true;
}

// A hard drive counts when the firmware reads its first sector.
void CountHardDrives() {
  HardDriveCount = 2;
  const uint8_t drives[] = {0x81, 0x80};
  for (uint8_t drive : drives) {
    BiosDiskIO('R', drive, 0, 0, 1, 1);
    if (!DiskOK) --HardDriveCount;
  }
  DiskOK = false;
}

}  // namespace

// The DOS version gate, the drive probe and the partition-table scan join
// this sequence with the message window and the IDE access code.
void StartupCensus() {
  TakeDosVersion();
  CountHardDrives();
  ATClassMachine =
      machine::PeekByte(RomSegment, ModelByteOffset) == ATModelByte;
}

}  // namespace disk
