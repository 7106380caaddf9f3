// IDECHECK.COM, a test-only program run on QEMU under our DOS (through
// tools/on-pc): the drive probe, the direct transfers and the
// partition-table scan of the disk services, run against QEMU's own
// firmware and IDE controller with two hard drives, and a direct read sent
// while the drive is still busy writing. Every finding goes out as a line
// of text into IDECHECK.TXT on the current drive; the test compares them
// with what the image files hold (qemu_test.sh).
#include <cstdint>

#include "console/environment.h"
#include "disk/disk_state.h"
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "disk/machine/program_main.h"
#include "disk/probe_drive.h"
#include "disk/scan_partition_table.h"
#include "disk/sector_io.h"

// The console's flags that the probe and the transfers read: no Windows,
// no Windows NT.
namespace console {
bool RunningUnderNT = false;
bool WindowsEnhanced = false;
}  // namespace console

namespace {

constexpr uint16_t Sector = pc::SectorBytes;
constexpr uint8_t Drives[] = {0x80, 0x81};
constexpr char FindingsFile[] = "IDECHECK.TXT";
constexpr uint8_t ExitNoFile = 2;

uint16_t Findings;  // IDECHECK.TXT's handle
char Line[80];
uint16_t LineLength;

// A DOS write a line, not a character.
void Put(char c) {
  if (LineLength < sizeof Line) Line[LineLength++] = c;
  if (c != '\n') return;
  machine::DosWrite(Findings, Line, LineLength);
  LineLength = 0;
}

void Put(const char *text) {
  while (*text) Put(*text++);
}

void PutHex(uint32_t value, int digits) {
  static const char hex[] = "0123456789ABCDEF";
  for (int d = digits - 1; d >= 0; --d) Put(hex[(value >> (4 * d)) & 15]);
}

void PutFlag(const char *name, bool value) {
  Put(' ');
  Put(name);
  Put(value ? "=1" : "=0");
}

// The CRC-32 of zlib (reflected, polynomial EDB88320h), so that the test
// can check a sector against the image with a common tool.
uint32_t Crc32(const uint8_t *bytes, uint16_t count) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint16_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

void PutCrc() {
  Put(" crc=");
  PutHex(Crc32(disk::SectorBuffer, Sector), 8);
}

// Copies of sectors 1 to 4 of cylinder 0 head 0 of each drive, as the
// firmware read them first.
uint8_t FirmwareCopy[2][4][Sector];

bool Same(const uint8_t *a, const uint8_t *b) {
  for (uint16_t i = 0; i < Sector; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

void Copy(uint8_t *to, const uint8_t *from) {
  for (uint16_t i = 0; i < Sector; ++i) to[i] = from[i];
}

void Begin(const char *what, uint8_t drive, uint16_t sector) {
  Put(what);
  Put(' ');
  PutHex(drive, 2);
  Put(' ');
  PutHex(sector, 1);
}

void ReportMachine() {
  machine::PortOut(pc::cmos::IndexPort, pc::cmos::HardDiskTypes);
  Put("cmos12=");
  PutHex(machine::PortIn(pc::cmos::DataPort), 2);
  Put(" model=");
  PutHex(machine::PeekByte(pc::rom::Segment, pc::rom::ModelByte), 2);
  Put('\n');
}

void ReadThroughFirmware() {
  for (uint8_t d = 0; d < 2; ++d) {
    for (uint16_t s = 1; s <= 4; ++s) {
      disk::BiosDiskIO('R', Drives[d], 0, 0, s, 1);
      Copy(FirmwareCopy[d][s - 1], disk::SectorBuffer);
      Begin("bios", Drives[d], s);
      PutFlag("ok", disk::DiskOK);
      PutCrc();
      Put('\n');
    }
  }
}

// The probe as the census runs it: 81h, then 80h.
void Probe() {
  disk::HardDriveCount = 1;
  const uint8_t order[] = {0x81, 0x80};
  for (uint8_t drive : order) {
    disk::ProbeDrive(drive);
    const uint8_t i = uint8_t(drive - 0x80);
    Begin("probe", drive, 0);
    PutFlag("ide", disk::IDEPresent[i]);
    PutFlag("biosonly", disk::BiosOnlyDrive[i]);
    PutFlag("allowed", disk::DirectIOAllowed);
    Put(" count=");
    PutHex(disk::HardDriveCount, 1);
    PutFlag("active", disk::ActivePartitionFound);
    Put('\n');
  }
}

// One DiskIO with the direct path open; "direct=1" when it stayed open,
// which it does only when DirectDiskIO moved the sector.
void DirectTransfer(const char *what, char op, uint8_t drive, uint16_t sector) {
  disk::DirectIOAllowed = true;
  disk::DiskIO(op, drive, 0, 0, sector, 1);
  Begin(what, drive, sector);
  PutFlag("ok", disk::DiskOK);
  PutFlag("direct", disk::DirectIOAllowed);
}

void ReadDirectly() {
  for (uint8_t d = 0; d < 2; ++d) {
    for (uint16_t s = 1; s <= 2; ++s) {
      DirectTransfer("direct-read", 'R', Drives[d], s);
      PutFlag("same", Same(disk::SectorBuffer, FirmwareCopy[d][s - 1]));
      PutCrc();
      Put('\n');
    }
  }
}

// Byte i of a sector the test writes, told apart by seed (qemu_test.sh
// makes the same).
uint8_t PatternByte(uint16_t i, uint8_t seed) {
  return uint8_t(i * 7 + seed + (i >> 8) * 3);
}

// Sector 3 written by the direct path, then at once a direct read of
// sector 4 (the command after a write must not be lost while the drive is
// still writing), then sector 3 read back through the firmware.
void WriteDirectly() {
  static uint8_t written[Sector];
  for (uint8_t d = 0; d < 2; ++d) {
    const uint8_t drive = Drives[d];
    for (uint16_t i = 0; i < Sector; ++i) written[i] = PatternByte(i, drive);
    Copy(disk::SectorBuffer, written);
    DirectTransfer("direct-write", 'W', drive, 3);
    PutCrc();
    Put('\n');
    DirectTransfer("next-read", 'R', drive, 4);
    PutFlag("same", Same(disk::SectorBuffer, FirmwareCopy[d][3]));
    Put('\n');
    disk::BiosDiskIO('R', drive, 0, 0, 3, 1);
    Begin("readback", drive, 3);
    PutFlag("ok", disk::DiskOK);
    PutFlag("same", Same(disk::SectorBuffer, written));
    Put('\n');
  }
}

void Scan(uint8_t drive) {
  disk::DirectIOAllowed = false;
  disk::ScanPartitionTable(drive);
  Begin("scan", drive, 1);
  PutFlag("ok", disk::DiskOK);
  PutFlag("active", disk::ActivePartitionFound);
  PutFlag("direct", disk::DirectIOAllowed);
  Put('\n');
}

// Drive 81h's table as the test wrote it has no active entry; the program
// writes its first sector back with the third entry active, then scans it
// again.
void ActivateSecondDrive() {
  disk::BiosDiskIO('R', 0x81, 0, 0, 1, 1);
  disk::SectorBuffer[pc::mbr::PartitionTable + 2 * pc::mbr::EntrySize] =
      pc::mbr::ActiveEntry;
  DirectTransfer("activate", 'W', 0x81, 1);
  PutCrc();
  Put('\n');
  Scan(0x81);
}

// A sector of drive 80h written through the ports by the test itself (its
// number the pattern's seed), with no wait afterwards.
void StartWrite(uint8_t sector) {
  namespace ide = pc::ide;
  machine::PortOut(ide::DriveHead, ide::SelectFirst);
  machine::PortOut(ide::SectorCount, 1);
  machine::PortOut(ide::SectorNumber, sector);
  machine::PortOut(ide::CylinderLow, 0);
  machine::PortOut(ide::CylinderHigh, 0);
  machine::PortOut(ide::Command, ide::CmdWrite);
  while ((machine::PortIn(ide::Status) & ide::StatusDataRequest) == 0) {
  }
  for (uint16_t i = 0; i < Sector; i += 2)
    machine::PortOutWord(ide::Data,
                         uint16_t(PatternByte(i, sector) |
                                  PatternByte(uint16_t(i + 1), sector) << 8));
}

void AwaitIdle() {
  while (machine::PortIn(pc::ide::Status) & pc::ide::StatusBusy) {
  }
}

// A command sent while the drive is still writing is lost: the drive goes
// back to 50h and never asks for the data. The direct read must run out of
// time and leave the sector to the firmware. The first write fills QEMU's
// write throttle, so that the second keeps the drive busy for a second.
void LostCommand() {
  StartWrite(6);
  AwaitIdle();
  StartWrite(7);
  DirectTransfer("lost-read", 'R', 0x80, 5);
  PutCrc();
  Put('\n');
  AwaitIdle();
}

}  // namespace

void ProgramMain() {
  const machine::DosResult created = machine::DosCreate(FindingsFile, 0);
  if (created.carry) machine::DosExit(ExitNoFile);
  Findings = created.ax;
  Put("start\n");
  disk::ATClassMachine =
      machine::PeekByte(pc::rom::Segment, pc::rom::ModelByte) ==
      pc::rom::ModelAT;
  ReportMachine();
  ReadThroughFirmware();
  Probe();
  ReadDirectly();
  WriteDirectly();
  Scan(0x80);
  Scan(0x81);
  ActivateSecondDrive();
  LostCommand();
  Put("done\n");
  machine::DosClose(Findings);
  machine::DosExit(0);
}
