#include "disk/direct_disk_io.h"

#include "console/timing.h"
#include "disk/disk_state.h"
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "disk/sector_io.h"

namespace disk {

namespace {

namespace ide = pc::ide;

// How long, in hundredths of a second, a drive may stay without asking for
// the data, or busy after a write: long enough for a drive to spin up from
// standby for the command; a drive that takes longer is left to the
// firmware, which has time-outs of its own.
constexpr uint32_t TransferTimeout = 500;

// The pause after each task-register write: an empty counting loop of one
// pass, kept by the volatile counter.
void Settle() {
  for (volatile uint8_t pass = 0; pass < 1;) {
    pass = uint8_t(pass + 1);
  }
}

void WriteTaskRegister(uint16_t port, uint8_t value) {
  machine::PortOut(port, value);
  Settle();
}

// A0h + head for drive 80h, B0h + head for 81h.
uint8_t DriveSelect(uint8_t drive, uint16_t head) {
  return uint8_t(ide::SelectFirst + (drive - FirstHardDrive) * 16 + head);
}

void WriteTaskRegisters(uint8_t drive, uint16_t head, uint16_t cylinder,
                        uint16_t sector, uint8_t count) {
  WriteTaskRegister(ide::DriveHead, DriveSelect(drive, head));
  WriteTaskRegister(ide::SectorCount, count);
  WriteTaskRegister(ide::SectorNumber, uint8_t(sector));
  WriteTaskRegister(ide::CylinderLow, uint8_t(cylinder));
  WriteTaskRegister(ide::CylinderHigh, uint8_t(cylinder >> 8));
}

// Reads the status until (status & mask) is want; false when TransferTimeout
// runs out first.
bool AwaitStatus(uint8_t mask, uint8_t want) {
  const uint32_t start = console::ElapsedHundredths(0);
  while ((machine::PortIn(ide::Status) & mask) != want)
    if (console::ElapsedHundredths(start) >= TransferTimeout) return false;
  return true;
}

// Word i is SectorBuffer bytes 2i and 2i+1, low byte first.
void MoveWords(bool read) {
  for (uint16_t i = 0; i < ide::WordsPerSector; ++i) {
    uint8_t *bytes = SectorBuffer + 2 * i;
    if (read) {
      const uint16_t word = machine::PortInWord(ide::Data);
      bytes[0] = uint8_t(word);
      bytes[1] = uint8_t(word >> 8);
    } else {
      machine::PortOutWord(ide::Data, uint16_t(bytes[0] | bytes[1] << 8));
    }
  }
}

// The drive writes the sector after the last word came in, and takes no
// command until it is done: wait for that, then for its verdict.
bool WriteFinished() {
  if (!AwaitStatus(ide::StatusBusy, 0)) return false;
  const uint8_t status = machine::PortIn(ide::Status);
  return (status & (ide::StatusError | ide::StatusWriteFault)) == 0;
}

}  // namespace

void DirectDiskIO(char op, uint8_t drive, uint16_t head, uint16_t cylinder,
                  uint16_t sector, uint8_t count) {
  DiskOK = false;
  const bool read = IsRead(op);
  if (read) ClearSectorBuffer();
  WriteTaskRegisters(drive, head, cylinder, sector, count);
  machine::PortOut(ide::Command, read ? ide::CmdRead : ide::CmdWrite);
  if (!AwaitStatus(0xFF, ide::StatusDataReady)) return;
  MoveWords(read);
  if (!read && !WriteFinished()) return;
  DiskOK = true;
  Settle();
}

}  // namespace disk
