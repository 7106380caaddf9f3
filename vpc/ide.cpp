// The primary IDE channel. A command is carried out as soon as it is
// written; a configured number of status reads then shows busy before its
// outcome shows, and a busy device takes no register write and no command,
// as the host may not write to a busy device.
#include "vpc/ide.h"

#include <cstring>
#include <string>

#include "disk/machine/pc_facts.h"
#include "vpc/drive.h"

namespace vpc {

IdeState ide;

namespace {

namespace reg = pc::ide;

constexpr uint8_t FirstDrive = pc::drive::FirstHard;
constexpr uint8_t AbsentBus = 0xFF;  // what a floating bus reads
constexpr uint8_t CmdReadRetry = 0x20, CmdWriteRetry = 0x30;

uint8_t SelectedIndex() {
  return (ide.driveHead & reg::SecondDeviceBit) ? 1 : 0;
}

IdeDevice &Selected() {
  return ide.devices[SelectedIndex()];
}

// The drive behind the selected device, or null when nothing answers there.
Drive *SelectedDrive() {
  const IdeDevice &dev = Selected();
  if (dev.config.answer == IdeAnswer::Absent) return nullptr;
  Drive *d = FindDrive(uint8_t(FirstDrive + SelectedIndex()));
  return d && !d->IsFloppy() ? d : nullptr;
}

void Finish(IdeDevice &dev, uint8_t status, uint8_t error = 0) {
  dev.status = status;
  dev.error = error;
  dev.phase = IdePhase::Idle;
}

void Fail(IdeDevice &dev, uint8_t error) {
  Finish(dev, reg::StatusIdle | reg::StatusError, error);
}

// The sector the task registers address: CHS, head in the low nibble of
// the drive/head register.
Chs TaskAddress() {
  Chs at;
  at.cylinder = uint16_t(ide.cylinderHigh << 8 | ide.cylinderLow);
  at.head = ide.driveHead & reg::HeadBits;
  at.sector = ide.sectorNumber;
  return at;
}

// The error a command meets at its address before any byte moves, or 0.
uint8_t RefusedAddress(const Drive &d, Chs at, bool write) {
  if (d.media == Media::Absent || d.media == Media::Unformatted)
    return reg::ErrorAborted;
  if (write && (d.media == Media::WriteProtected || d.store->ReadOnly()))
    return reg::ErrorAborted;
  if (!Addressable(d, at)) return reg::ErrorIdNotFound;
  return 0;
}

// A bad sector of the fault map is bad on this path too: a read fails
// before its data, a write once its data came in.
bool BadSector(Drive &d, Chs at, bool write) {
  return !d.faults.empty() && FaultFor(d, at, write);
}

// Puts the sector at dev.at into the buffer and raises the data request.
void LoadSector(IdeDevice &dev, Drive &d) {
  uint8_t error = RefusedAddress(d, dev.at, false);
  if (!error && BadSector(d, dev.at, false)) error = reg::ErrorUncorrectable;
  if (!error && !ReadMedium(d, LinearSector(d, dev.at), dev.buffer.data(),
                            pc::SectorBytes))
    error = reg::ErrorUncorrectable;
  if (error) return Fail(dev, error);
  dev.word = 0;
  dev.phase = IdePhase::DataIn;
  dev.status = reg::StatusDataReady;
}

void PutString(IdeDevice &dev, int firstWord, int words, const char *text) {
  // ATA strings: two characters a word, the first in the high byte.
  const size_t length = std::strlen(text);
  for (int i = 0; i < words * 2; ++i) {
    const char c = size_t(i) < length ? text[i] : ' ';
    dev.buffer[size_t(firstWord * 2 + (i ^ 1))] = uint8_t(c);
  }
}

void PutWord(IdeDevice &dev, int word, uint16_t value) {
  dev.buffer[size_t(word * 2)] = uint8_t(value);
  dev.buffer[size_t(word * 2 + 1)] = uint8_t(value >> 8);
}

// ECh: 256 words describing the drive: fixed disk, its geometry, serial,
// firmware revision, model and the number of sectors.
void Identify(IdeDevice &dev, const Drive &d) {
  dev.buffer.fill(0);
  const Geometry &g = d.geometry;
  PutWord(dev, 0, 0x0040);  // fixed disk
  PutWord(dev, 1, g.cylinders);
  PutWord(dev, 3, g.heads);
  PutWord(dev, 6, g.sectors);
  PutString(dev, 10, 10, d.number == FirstDrive ? "VPC-0" : "VPC-1");
  PutString(dev, 23, 4, "1.0");
  PutString(dev, 27, 20, "VIRTUAL PC HARD DISK");
  const uint32_t sectors = uint32_t(g.cylinders) * g.heads * g.sectors;
  PutWord(dev, 60, uint16_t(sectors));
  PutWord(dev, 61, uint16_t(sectors >> 16));
  dev.word = 0;
  dev.phase = IdePhase::DataIn;
  dev.status = reg::StatusDataReady;
}

void StartTransfer(IdeDevice &dev, Drive &d, bool write) {
  dev.sectorsLeft = ide.sectorCount ? ide.sectorCount : 256;
  dev.at = TaskAddress();
  if (!write) return LoadSector(dev, d);
  const uint8_t error = RefusedAddress(d, dev.at, true);
  if (error) return Fail(dev, error);
  dev.word = 0;
  dev.phase = IdePhase::DataOut;
  dev.status = reg::StatusDataReady;
}

void TakeCommand(uint8_t command) {
  Drive *d = SelectedDrive();
  IdeDevice &dev = Selected();
  if (!d || dev.busyReads) return;
  ++dev.commands;
  dev.command = command;
  dev.busyReads = dev.config.readyAfterReads;
  if (dev.config.answer == IdeAnswer::NeverReady &&
      dev.commands > dev.config.readyCommands) {
    Finish(dev, dev.config.stuckStatus);
    return;
  }
  switch (command) {
    case reg::CmdIdentify:
      return Identify(dev, *d);
    case CmdReadRetry:
    case reg::CmdRead:
      return StartTransfer(dev, *d, false);
    case CmdWriteRetry:
    case reg::CmdWrite:
      return StartTransfer(dev, *d, true);
    default:
      return Fail(dev, reg::ErrorAborted);
  }
}

// The last word of a sector came in: the sector goes to the medium, then
// the device is busy for the configured reads.
void StoreSector(IdeDevice &dev, Drive &d) {
  dev.busyReads = dev.config.busyAfterWrite;
  if (BadSector(d, dev.at, true) ||
      !WriteMedium(d, LinearSector(d, dev.at), dev.buffer.data(),
                   pc::SectorBytes))
    return Fail(dev, reg::ErrorUncorrectable);
  if (--dev.sectorsLeft == 0) return Finish(dev, reg::StatusIdle);
  NextSector(d, dev.at);
  const uint8_t error = RefusedAddress(d, dev.at, true);
  if (error) return Fail(dev, error);
  dev.word = 0;
  dev.status = reg::StatusDataReady;
}

// The last word of a sector went out: the next sector of a read, or done.
void SectorRead(IdeDevice &dev, Drive &d) {
  if (dev.command == reg::CmdIdentify || --dev.sectorsLeft == 0)
    return Finish(dev, reg::StatusIdle);
  NextSector(d, dev.at);
  LoadSector(dev, d);
}

uint8_t ReadStatus(IdeDevice &dev) {
  if (dev.busyReads == 0) return dev.status;
  --dev.busyReads;
  return reg::StatusBusy;
}

uint8_t ReadRegister(uint16_t port) {
  switch (port) {
    case reg::Error:
      return Selected().error;
    case reg::SectorCount:
      return ide.sectorCount;
    case reg::SectorNumber:
      return ide.sectorNumber;
    case reg::CylinderLow:
      return ide.cylinderLow;
    case reg::CylinderHigh:
      return ide.cylinderHigh;
    case reg::DriveHead:
      return ide.driveHead;
    default:
      return uint8_t(IdeInWord());
  }
}

void WriteRegister(uint16_t port, uint8_t value) {
  switch (port) {
    case reg::SectorCount:
      ide.sectorCount = value;
      return;
    case reg::SectorNumber:
      ide.sectorNumber = value;
      return;
    case reg::CylinderLow:
      ide.cylinderLow = value;
      return;
    case reg::CylinderHigh:
      ide.cylinderHigh = value;
      return;
    case reg::DriveHead:
      ide.driveHead = value;
      return;
    default:
      return;
  }
}

}  // namespace

void ResetIde(const Config &config) {
  ide = {};
  ide.driveHead = reg::SelectFirst;
  for (size_t i = 0; i < ide.devices.size(); ++i) {
    ide.devices[i].config = config.ide[i];
    ide.devices[i].status = reg::StatusIdle;
    ide.devices[i].error = 0x01;  // the power-on diagnostics passed
  }
}

bool IsIdePort(uint16_t port) {
  return port >= reg::Data && port <= reg::Status;
}

uint8_t IdeIn(uint16_t port) {
  if (!SelectedDrive()) return AbsentBus;
  if (port == reg::Status) return ReadStatus(Selected());
  return ReadRegister(port);
}

void IdeOut(uint16_t port, uint8_t value) {
  // The drive/head register is taken even while the other device is busy:
  // it is how the host chooses which device it talks to.
  if (port == reg::DriveHead) return WriteRegister(port, value);
  if (Selected().busyReads) return;
  if (port == reg::Command) return TakeCommand(value);
  WriteRegister(port, value);
}

uint16_t IdeInWord() {
  Drive *d = SelectedDrive();
  if (!d) return uint16_t(AbsentBus << 8 | AbsentBus);
  IdeDevice &dev = Selected();
  if (dev.phase != IdePhase::DataIn || dev.busyReads) return 0;
  const size_t at = size_t(dev.word) * 2;
  const uint16_t value = uint16_t(dev.buffer[at] | dev.buffer[at + 1] << 8);
  if (++dev.word == reg::WordsPerSector) SectorRead(dev, *d);
  return value;
}

void IdeOutWord(uint16_t value) {
  Drive *d = SelectedDrive();
  IdeDevice &dev = Selected();
  if (!d || dev.phase != IdePhase::DataOut || dev.busyReads) return;
  const size_t at = size_t(dev.word) * 2;
  dev.buffer[at] = uint8_t(value);
  dev.buffer[at + 1] = uint8_t(value >> 8);
  if (++dev.word == reg::WordsPerSector) StoreSector(dev, *d);
}

}  // namespace vpc
