// What the host side and our DOS agree on: the boot CD's layout, the run
// block that tells the DOS what to run, and the records the DOS writes to
// its output port. Included by the DOS (freestanding) and by tools/on-pc's
// host program alike.
#pragma once

#include <cstdint>

#include "disk/machine/pc_facts.h"

namespace pcdos {

// The boot CD, in 2048-byte sectors: the run block, then the DOS (the El
// Torito no-emulation boot image), then the program and the folder's files,
// each from a sector of its own.
constexpr uint32_t CdSectorBytes = 2048;
constexpr uint32_t RunBlockSector = 20;
constexpr uint32_t DosSector = 21;

// The DOS is loaded by the firmware to 0000:7C00 and runs as 07B0:0100, a
// flat image linked at 100h like a .COM.
constexpr uint16_t DosSegment = 0x07B0;

// A .COM is loaded at 100h of its segment and keeps a zero word for its
// stack at the segment's top.
constexpr uint32_t MaxProgramBytes = 0x10000 - 0x100 - 2;

constexpr uint8_t MaxFiles = 24;

// The folder's files are kept in extended memory from StoreBase (above the
// high memory area), each in whole granules: the host side checks before
// the run that they fit.
constexpr uint32_t StoreBase = 0x110000;
constexpr uint32_t StoreGranule = 0x10000;
constexpr uint8_t NameBytes = 13;  // "NAME.EXT" and its zero

// The output port's records. Each starts with RecordMark and a letter, its
// fields (hexadecimal numbers) follow up to a line feed, then its payload of
// raw bytes, if it has one.
constexpr char RecordMark = '\x1e';
enum Record : char {
  KeyWait = 'K',   // "K CHECK TAIL": the program found no key waiting, in a
                   // check (CHECK 1) or a read or idle call that waits
                   // (0); TAIL is the keyboard buffer's tail; a Screen
                   // record follows
  Screen = 'S',    // ScreenBytes: 80 x 25 cells, cursor column and row,
                   // cursor shown (1/0), own glyphs loaded for 80h-9Ah (1/0)
  Exit = 'X',      // "X CODE": the program ended with exit code CODE (hex)
  File = 'F',      // "F ATTR SIZE NAME": SIZE bytes of the file follow
  Done = 'E',      // nothing follows
  Failure = '!',   // "! TEXT": the DOS could not run the program, or ended
                   // the run (a call it does not give, a DOS call from an
                   // interrupt handler, state not given back at the end)
  Geometry = 'G',  // "G DRIVE CYLINDERS HEADS SECTORS": what the firmware
                   // reports for a hard drive (13h 08h), before the program
};
constexpr uint16_t ScreenCells = 80 * 25;
constexpr uint16_t ScreenBytes = ScreenCells * 2 + 4;

// Where the records go: the debug console port (QEMU), or the first
// parallel port (Bochs, whose debug console output is mixed into its
// terminal).
enum class OutputPort : uint8_t { DebugConsole = 0, Parallel = 1 };
constexpr uint16_t ParallelData = 0x378, ParallelControl = 0x37A;

// How the PC is switched off after the last record: Bochs's shutdown port
// 8900h, or QEMU's isa-debug-exit at 501h where the PC has one (on-pc gives
// its QEMU none: it quits QEMU itself once it has the screen's picture).
constexpr uint16_t DebugExitPort = 0x501;
constexpr uint16_t ShutdownPort = 0x8900;

struct RunFile {
  char name[NameBytes];  // upper case 8.3, zero-terminated
  uint8_t attributes;
  uint32_t size;
  uint32_t sector;  // first CD sector of its bytes
};

// Sector RunBlockSector. Every field little-endian, packed as declared.
struct RunBlock {
  char magic[8];  // RunMagic
  uint8_t dosMajor, dosMinor;
  uint16_t loadSegment;  // 0: the first free paragraph after the environment
  uint8_t outputPort;    // OutputPort
  uint8_t keyWaits;      // 1: report each wait for a key (KeyWait)
  uint32_t programSize;
  uint32_t programSector;
  char programPath[64];  // "C:\NAME.COM"
  uint8_t tailLength;
  char tail[pc::psp::TailBytes];  // ends with 0Dh, as DOS keeps it
  char environment[256];  // "NAME=VALUE\0..." ending with an empty string
  uint8_t fileCount;
  RunFile files[MaxFiles];
} __attribute__((packed));

constexpr char RunMagic[8] = {'P', 'C', 'D', 'O', 'S', 'R', 'U', 'N'};
static_assert(sizeof(RunBlock) <= CdSectorBytes);

}  // namespace pcdos
