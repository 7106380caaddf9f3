// The recorded traffic of a run: firmware and DOS calls with their registers,
// port reads and writes, tones, bells, Ctrl-Break and mouse deliveries and
// the program's exit, in the order they happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dos/regs.h"

namespace vpc {

// Registers of a call (dos/regs.h, the DOS services' frame). Only those
// the service takes or gives are filled; the rest are 0. Flags: carry, and
// zero where a service reports with it.
using Regs = dos::Regs;

struct Entry {
  enum class Kind : uint8_t {
    Call,       // interrupt, in, out
    PortIn,     // port, value, width
    PortOut,    // port, value, width
    Tone,       // hertz, divisor, startMs, lengthMs
    Bell,       // startMs: a BEL written through the video firmware
    CtrlBreak,  // startMs: Ctrl-Break delivered to interrupt 1Bh
    Click,      // startMs; value 1 when a mouse event handler took it
    Exit,       // value: the exit code
  };
  Kind kind = Kind::Call;
  uint8_t interrupt = 0;
  Regs in, out;
  uint16_t port = 0;
  uint16_t value = 0;
  uint8_t width = 0;  // 1 or 2 bytes
  uint32_t hertz = 0;
  uint16_t divisor = 0;
  uint64_t startMs = 0;   // virtual milliseconds since boot
  uint64_t lengthMs = 0;  // a tone still sounding at the end: up to then

  uint8_t ah() const { return in.ah(); }
};

// The latest sector transfer through the disk firmware (interrupt 13h,
// AH 02h to 04h), noted even when recording is off: the front end shows the
// progress of a pass from it.
struct DiskTransferNote {
  uint64_t count = 0;  // transfers so far
  uint8_t function = 0, drive = 0, head = 0, sector = 0;
  uint16_t cylinder = 0;
};

struct Traffic {
  // Settings: recording costs time and memory on long runs.
  bool enabled = true;
  size_t limit = 2'000'000;  // entries kept; later ones are only counted
  uint64_t dropped = 0;

  std::vector<Entry> entries;
  DiskTransferNote lastDiskTransfer;

  // Notes a transfer from its registers (AH, CX, DH, DL as the firmware
  // takes them); inline, being twice a sector.
  void NoteDiskTransfer(uint8_t ah, uint16_t cx, uint8_t dh, uint8_t dl) {
    DiskTransferNote &n = lastDiskTransfer;
    ++n.count;
    n.function = ah;
    n.drive = dl;
    n.head = dh;
    n.sector = uint8_t(cx & 0x3F);
    n.cylinder = uint16_t(cx >> 8 | (cx & 0xC0) << 2);  // CL bits 6-7 high
  }

  void Record(const Entry &entry);
  void Clear();

  // Calls of interrupt; with ah given (0-255), only those of that function:
  // AH in, or AX for interrupt 33h, whose driver numbers functions in AX.
  std::vector<Entry> Calls(uint8_t interrupt, int ah = -1) const;
  // Port reads and writes of port, both directions.
  std::vector<Entry> Ports(uint16_t port) const;
  std::vector<Entry> Of(Entry::Kind kind) const;
  std::vector<Entry> Tones() const { return Of(Entry::Kind::Tone); }
  size_t Count(Entry::Kind kind) const;
};

}  // namespace vpc
