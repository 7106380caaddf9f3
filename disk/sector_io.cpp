#include "disk/sector_io.h"

#include "console/environment.h"
#include "disk/direct_disk_io.h"
#include "disk/disk_state.h"
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "runtime/runtime.h"

namespace disk {

namespace {

// Disk firmware functions (interrupt 13h).
constexpr uint8_t FnRead = 0x02;
constexpr uint8_t FnWrite = 0x03;
constexpr uint8_t Attempts = 2;
constexpr uint8_t LastFloppyDrive = 0x01;

// Every transfer and query drops a file error its caller left unqueried, so
// it cannot be taken later for the outcome of another file operation.
void ClearPendingFileError() {
  runtime::PendingFileError = 0;
}

// Refused and FirmwareTransfer are inlined into both transfers: in 16-bit
// code each call level costs its argument pushes, twice a sector in a pass.

// The refusals that come before anything moves: hard drives under Windows NT,
// and hard-drive addresses outside the geometry the firmware reports now.
// The comparisons are 16-bit unsigned, so a count of 0 refuses nothing there.
[[gnu::always_inline]] inline bool Refused(uint8_t drive, uint16_t head,
                                           uint16_t cylinder, uint16_t sector) {
  if (console::RunningUnderNT && drive > LastFloppyDrive) return true;
  if (drive < FirstHardDrive) return false;
  GetDriveParams(drive);
  return head > uint16_t(CurHeads - 1) ||
         cylinder > uint16_t(CurCylinders - 1) || sector > CurSectors;
}

// CH = cylinder bits 7-0, CL bits 7-6 = cylinder bits 9-8, CL bits 5-0 =
// sector, formed as one 16-bit sum.
uint16_t PackCX(uint16_t cylinder, uint16_t sector) {
  return uint16_t((cylinder & 0xFF) * 256 + (cylinder >> 8) * 64 + sector);
}

// A read starts from a zeroed buffer, so a failed read leaves zeros except
// what the firmware moved; then at most two attempts, nothing in between.
[[gnu::always_inline]] inline void FirmwareTransfer(char op, uint8_t drive,
                                                    uint16_t head,
                                                    uint16_t cylinder,
                                                    uint16_t sector,
                                                    uint8_t count) {
  const bool read = IsRead(op);
  if (read) ClearSectorBuffer();
  const uint8_t function = read ? FnRead : FnWrite;
  const uint16_t cx = PackCX(cylinder, sector);
  for (uint8_t attempt = 0; attempt < Attempts && !DiskOK; ++attempt) {
    const machine::Status status = machine::DiskTransfer(
        function, count, cx, uint8_t(head), drive, SectorBuffer);
    DiskOK = !status.carry;
  }
}

// Cylinder 0 head 0 of a hard drive that answered the identify command, the
// firmware not its only way in, while the probe or the scan allows it.
bool DirectPathOpen(uint8_t drive, uint16_t head, uint16_t cylinder) {
  if (cylinder != 0 || head != 0) return false;
  if (drive != FirstHardDrive && drive != FirstHardDrive + 1) return false;
  const uint8_t i = uint8_t(drive - FirstHardDrive);
  return !BiosOnlyDrive[i] && ATClassMachine && IDEPresent[i] &&
         DirectIOAllowed;
}

}  // namespace

// The room holds 1024 bytes, so at most one boundary falls inside it, and
// never inside both halves.
void PlaceSectorBuffer() {
  const bool firstCrosses =
      pc::dma::Crosses(machine::LinearAddress(SectorRoom), pc::SectorBytes);
  SectorBuffer = firstCrosses ? SectorRoom + pc::SectorBytes : SectorRoom;
}

// A clear of known size: wide stores on the host, rep stosd (128 stores) in
// 16-bit code, where a loop of byte stores costs four instructions a byte.
void ClearSectorBuffer() {
  __builtin_memset(SectorBuffer, 0, pc::SectorBytes);
}

void GetDriveParams(uint8_t drive) {
  const machine::DriveParamsRegs regs = machine::DiskGetParams(drive, 0, 0);
  CurHeads = uint16_t(regs.dh + 1);
  CurSectors = regs.cx & 0x3F;
  CurCylinders = uint16_t(((regs.cx & 0xC0) << 2) + (regs.cx >> 8) + 1);
  ClearPendingFileError();
}

void ResetDrive(uint8_t drive) {
  machine::DiskReset(drive);
}

void BiosDiskIO(char op, uint8_t drive, uint16_t head, uint16_t cylinder,
                uint16_t sector, uint8_t count) {
  DiskOK = false;
  if (!Refused(drive, head, cylinder, sector))
    FirmwareTransfer(op, drive, head, cylinder, sector, count);
  ClearPendingFileError();
}

// A direct transfer that fails is no failure of the call: the direct path
// closes for the rest of the run and the firmware does the transfer.
void DiskIO(char op, uint8_t drive, uint16_t head, uint16_t cylinder,
            uint16_t sector, uint8_t count) {
  DiskOK = false;
  if (!Refused(drive, head, cylinder, sector)) {
    if (DirectPathOpen(drive, head, cylinder)) {
      DirectDiskIO(op, drive, head, cylinder, sector, count);
      if (!DiskOK) DirectIOAllowed = false;
    }
    if (!DiskOK) {
      FirmwareTransfer(op, drive, head, cylinder, sector, count);
      if (!DiskOK) ResetDrive(drive);
    }
  }
  ClearPendingFileError();
}

}  // namespace disk
