#include "disk/file_io.h"

#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "runtime/runtime.h"

namespace disk {

namespace {

constexpr uint16_t NormalAttributes = 0x00;
constexpr uint8_t FromStart = 0, FromCurrent = 1, FromEnd = 2;
constexpr uint32_t LargestFree = 0x7FFFFFFF;

// The carry says the call failed; AX then holds the DOS error code.
bool Succeeded(const machine::DosResult &result) {
  if (result.carry) runtime::PendingFileError = result.ax;
  return !result.carry;
}

bool Seek(uint8_t origin, FileHandle handle, uint32_t offset,
          uint32_t &position) {
  const machine::DosSeekRegs regs = machine::DosSeek(
      origin, handle, uint16_t(offset >> 16), uint16_t(offset & 0xFFFF));
  if (!Succeeded({regs.carry, regs.ax})) return false;
  position = (uint32_t(regs.dx) << 16) | regs.ax;
  return true;
}

// A handle, or ClosedFile when the call failed.
bool TakeHandle(const machine::DosResult &result, FileHandle &handle) {
  handle = ClosedFile;
  if (!Succeeded(result)) return false;
  handle = result.ax;
  return true;
}

bool TakeCount(const machine::DosResult &result, uint16_t &done) {
  done = 0;
  if (!Succeeded(result)) return false;
  done = result.ax;
  return true;
}

}  // namespace

bool CreateFile(const char *name, FileHandle &handle) {
  return TakeHandle(machine::DosCreate(name, NormalAttributes), handle);
}

bool OpenFile(const char *name, uint8_t mode, FileHandle &handle) {
  return TakeHandle(machine::DosOpen(name, mode), handle);
}

bool ReadFile(FileHandle handle, void *buffer, uint16_t count, uint16_t &done) {
  return TakeCount(machine::DosRead(handle, buffer, count), done);
}

bool WriteFile(FileHandle handle, const void *buffer, uint16_t count,
               uint16_t &done) {
  return TakeCount(machine::DosWrite(handle, buffer, count), done);
}

// DOS gives the length as the position of the end; the position is put back.
bool FileLength(FileHandle handle, uint32_t &length) {
  uint32_t here = 0, unused = 0;
  return Seek(FromCurrent, handle, 0, here) &&
         Seek(FromEnd, handle, 0, length) &&
         Seek(FromStart, handle, here, unused);
}

bool CloseFile(FileHandle handle) {
  return Succeeded(machine::DosClose(handle));
}

// Sectors per cluster x free clusters x bytes per sector, held at DOS's own
// ceiling of 2 GiB - 1 so that no product turns negative.
int32_t FreeBytes(uint8_t drive) {
  const machine::DosFreeSpaceRegs regs = machine::DosGetFreeSpace(drive);
  if (regs.ax == pc::doserr::NoSuchDrive) return -1;
  uint32_t bytes = 0;
  const uint32_t cluster = uint32_t(regs.ax) * regs.cx;
  if (cluster != 0) {
    bytes = regs.bx > LargestFree / cluster ? LargestFree : cluster * regs.bx;
  }
  return int32_t(bytes);
}

}  // namespace disk
