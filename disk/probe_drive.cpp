#include "disk/probe_drive.h"

#include "console/environment.h"
#include "console/timing.h"
#include "disk/disk_state.h"
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "disk/scan_partition_table.h"
#include "disk/sector_io.h"
#include "runtime/variant.h"

namespace disk {

namespace {

namespace ide = pc::ide;

// How long, in hundredths of a second, a drive may take to answer the
// identify command.
constexpr uint32_t IdentifyTimeoutOf() {
  if constexpr (variant::Floppy)
    return 500;
  else
    return 800;
}
constexpr uint32_t IdentifyTimeout = IdentifyTimeoutOf();

// Whether the CMOS lists a type for drive 80h and for 81h.
struct CmosTypes {
  bool listed[2];
};

// A newer DOS, Windows or a machine before the AT may not own the channel.
bool ChannelOffLimits() {
  return DosTenOrLater || console::WindowsEnhanced || !ATClassMachine;
}

// Register 12h: high nibble drive 80h, low nibble 81h. A drive without a
// type is not on the channel, whichever drive is probed.
CmosTypes ReadCmosTypes() {
  machine::PortOut(pc::cmos::IndexPort, pc::cmos::HardDiskTypes);
  const uint8_t types = machine::PortIn(pc::cmos::DataPort);
  const CmosTypes t = {{(types >> 4) != 0, (types & 0x0F) != 0}};
  if (!t.listed[0]) IDEPresent[0] = false;
  if (!t.listed[1]) IDEPresent[1] = false;
  return t;
}

// Sends the identify command and waits for the data request; a drive that
// does not ask within IdentifyTimeout is reset and taken as absent. The
// identify data are read and dropped.
void Identify(uint8_t drive) {
  const uint8_t i = uint8_t(drive - FirstHardDrive);
  IDEPresent[i] = false;
  machine::PortOut(ide::DriveHead, drive == FirstHardDrive ? ide::SelectFirst
                                                           : ide::SelectSecond);
  machine::PortOut(ide::Command, ide::CmdIdentify);
  uint8_t status = machine::PortIn(ide::Status);
  const uint32_t start = console::ElapsedHundredths(0);
  while (status != ide::StatusDataReady) {
    status = machine::PortIn(ide::Status);
    if (console::ElapsedHundredths(start) >= IdentifyTimeout) {
      ResetDrive(drive);
      return;
    }
  }
  IDEPresent[i] = true;
  for (uint16_t w = 0; w < ide::WordsPerSector; ++w)
    machine::PortInWord(ide::Data);
}

// The first two sectors by the direct path, the partition table between
// them; the direct path closes again afterwards.
void ReadDirectly(uint8_t drive) {
  DirectIOAllowed = true;
  DiskIO('r', drive, 0, 0, 1, 1);
  ScanPartitionTable(drive);
  DiskIO('r', drive, 0, 0, 2, 1);
  DirectIOAllowed = false;
}

}  // namespace

void ProbeDrive(uint8_t drive) {
  const uint8_t i = uint8_t(drive - FirstHardDrive);
  if (ChannelOffLimits()) {
    IDEPresent[i] = false;
    return;
  }
  const CmosTypes types = ReadCmosTypes();
  BiosDiskIO('r', drive, 0, 0, 1, 1);
  const bool readable = DiskOK;
  if (readable && drive == FirstHardDrive + 1) HardDriveCount = 2;
  BiosOnlyDrive[i] = readable && !types.listed[i];
  if (BiosOnlyDrive[i]) return;
  if (IDEPresent[i]) Identify(drive);
  if (IDEPresent[i]) ReadDirectly(drive);
}

}  // namespace disk
