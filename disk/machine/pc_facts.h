// Facts of the PC that the program code, the virtual PC and the front end
// rely on: the sector, firmware data area offsets, I/O ports and their bits,
// the floppy types, DOS's error codes, video modes and display classes, key
// words and scan codes, the timer clock, the emulators' debug console. Each
// stands here once.
#pragma once

#include <cstdint>

namespace pc {

// The 20-bit address of segment:offset, as the processor forms it.
constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return uint32_t(segment) * 16 + offset;
}

// Bytes in a sector, on every drive the firmware and DOS give.
constexpr uint16_t SectorBytes = 512;

// Firmware data area, segment 0040h: the offsets used (all relative to it).
namespace bda {
constexpr uint16_t Segment = 0x0040;
constexpr uint16_t Equipment = 0x10;     // word
constexpr uint16_t KeyHead = 0x1A;       // word, offset in 0040h
constexpr uint16_t KeyTail = 0x1C;       // word
constexpr uint16_t KeyBuffer = 0x1E;     // 16 words
constexpr uint16_t KeyBufferEnd = 0x3E;  // one past the buffer
constexpr uint16_t FloppyStatus = 0x41;  // last floppy status
constexpr uint16_t VideoMode = 0x49;
constexpr uint16_t Columns = 0x4A;      // word
constexpr uint16_t PageSize = 0x4C;     // word
constexpr uint16_t PageOffset = 0x4E;   // word
constexpr uint16_t CursorPos = 0x50;    // 8 words, column low, row high
constexpr uint16_t CursorShape = 0x60;  // word: end line low, start high
constexpr uint16_t ActivePage = 0x62;
constexpr uint16_t CrtcPort = 0x63;  // word
constexpr uint16_t Ticks = 0x6C;     // dword, timer ticks since midnight
constexpr uint16_t Midnight = 0x70;
constexpr uint16_t BreakFlag = 0x71;   // bit 7: Ctrl-Break seen
constexpr uint16_t DiskStatus = 0x74;  // last hard-disk status
constexpr uint16_t HardDiskCount = 0x75;
constexpr uint16_t KeyStart = 0x80;  // word: buffer start offset
constexpr uint16_t KeyEnd = 0x82;    // word: buffer end offset
constexpr uint16_t RowsMinusOne = 0x84;
constexpr uint16_t CharHeight = 0x85;  // word
}  // namespace bda

// Interrupt vectors the programs take over or the firmware calls.
namespace vector {
constexpr uint8_t CtrlBreak = 0x1B;  // the keyboard interrupt calls it
}  // namespace vector

// Firmware drive numbers: floppies from 00h, hard drives from 80h.
namespace drive {
constexpr uint8_t FirstHard = 0x80, SecondHard = 0x81;
constexpr bool IsFloppy(uint8_t number) {
  return number < FirstHard;
}
}  // namespace drive

// The ROM model byte at F000:FFFEh.
namespace rom {
constexpr uint16_t Segment = 0xF000;
constexpr uint16_t ModelByte = 0xFFFE;
constexpr uint8_t ModelAT = 0xFC;  // AT class
}  // namespace rom

// The program segment prefix DOS builds in front of a program.
namespace psp {
constexpr uint16_t Environment = 0x2C;  // word: segment of the environment
constexpr uint16_t Tail = 0x80;  // length byte, then the command tail and 0Dh
constexpr uint16_t TailBytes = 127;  // the tail's room after the length byte
// The longest tail DOS passes: its room less the closing 0Dh.
constexpr uint16_t TailLength = TailBytes - 1;
// DOS keeps an environment within 32 KiB.
constexpr uint16_t EnvironmentLimit = 0x8000;
}  // namespace psp

// DOS's error codes, in AX with the carry.
namespace doserr {
constexpr uint16_t InvalidFunction = 0x01;
constexpr uint16_t FileNotFound = 0x02;
constexpr uint16_t PathNotFound = 0x03;
constexpr uint16_t TooManyOpenFiles = 0x04;
constexpr uint16_t AccessDenied = 0x05;
constexpr uint16_t InvalidHandle = 0x06;
constexpr uint16_t ArenaTrashed = 0x07;  // the memory control blocks
constexpr uint16_t NotEnoughMemory = 0x08;
constexpr uint16_t BadBlock = 0x09;  // not a memory block's address
constexpr uint16_t InvalidAccess = 0x0C;
constexpr uint16_t InvalidDrive = 0x0F;
constexpr uint16_t NoMoreFiles = 0x12;
constexpr uint16_t SeekError = 0x19;
constexpr uint16_t SharingViolation = 0x20;
// 36h's whole answer for a drive there is not: AX alone, no carry.
constexpr uint16_t NoSuchDrive = 0xFFFF;
}  // namespace doserr

// Floppy drive types: the CMOS type (also what function 08h reports in BL),
// the name an operator knows it by, and its medium's geometry.
namespace floppy {
struct Type {
  uint8_t cmos;
  const char *name;
  uint16_t cylinders;
  uint8_t heads, sectors;
  constexpr uint32_t Bytes() const {
    return uint32_t(cylinders) * heads * sectors * SectorBytes;
  }
};
constexpr Type Types[] = {
    {0x01, "360K", 40, 2, 9},
    {0x03, "720K", 80, 2, 9},
    {0x02, "1.2M", 80, 2, 15},
    {0x04, "1.44M", 80, 2, 18},
};
constexpr uint8_t TypeCount = sizeof Types / sizeof Types[0];
}  // namespace floppy

// Programmable interval timer channel 2 and the speaker gate.
namespace timer {
constexpr uint16_t Channel2Port = 0x42;
constexpr uint16_t ControlPort = 0x43;
constexpr uint16_t SpeakerPort = 0x61;        // keyboard controller port B
constexpr uint8_t SpeakerBits = 0x03;         // gate channel 2, speaker data
constexpr uint8_t Channel2SquareWave = 0xB6;  // low then high byte, mode 3
// The timer's input clock, 1.193182 MHz (the 14.31818 MHz crystal / 12).
constexpr uint32_t ClockHertz = 1193182;
constexpr uint16_t MsPerTick = 55;  // 65536 / ClockHertz, 18.2 ticks a second
}  // namespace timer

// CMOS RAM: index port (bit 7 masks NMI) and data port.
namespace cmos {
constexpr uint16_t IndexPort = 0x70;
constexpr uint16_t DataPort = 0x71;
constexpr uint8_t HardDiskTypes = 0x12;  // high nibble drive 80h, low 81h
}  // namespace cmos

// Primary IDE channel: task registers by port and direction.
namespace ide {
constexpr uint16_t Data = 0x1F0;          // read/write, 16 bits
constexpr uint16_t Error = 0x1F1;         // read
constexpr uint16_t SectorCount = 0x1F2;   // write
constexpr uint16_t SectorNumber = 0x1F3;  // write
constexpr uint16_t CylinderLow = 0x1F4;   // write
constexpr uint16_t CylinderHigh = 0x1F5;  // write
// write: A0h + head selects the first drive, B0h + head the second
constexpr uint16_t DriveHead = 0x1F6;
constexpr uint16_t Command = 0x1F7;  // write
constexpr uint16_t Status = 0x1F7;   // read
constexpr uint8_t SelectFirst = 0xA0, SelectSecond = 0xB0;
constexpr uint8_t SecondDeviceBit = 0x10, HeadBits = 0x0F;  // of DriveHead
constexpr uint8_t CmdIdentify = 0xEC, CmdRead = 0x21, CmdWrite = 0x31;
// Status bits; 58h (ready, seek complete, data request) is the whole byte
// the transfers wait for.
constexpr uint8_t StatusBusy = 0x80, StatusReady = 0x40,
                  StatusWriteFault = 0x20, StatusSeekDone = 0x10,
                  StatusDataRequest = 0x08, StatusError = 0x01;
constexpr uint8_t StatusDataReady = 0x58;
// Status of a device that is idle and ready (no data request).
constexpr uint8_t StatusIdle = StatusReady | StatusSeekDone;
// Error register bits.
constexpr uint8_t ErrorAborted = 0x04, ErrorIdNotFound = 0x10,
                  ErrorUncorrectable = 0x40;
constexpr uint16_t WordsPerSector = SectorBytes / 2;
}  // namespace ide

// The DMA controller moves a transfer within one 64 KiB block of physical
// memory: its address counter does not carry into the page register.
namespace dma {
constexpr uint32_t PageBytes = 0x10000;
// bytes from physical address linear run across a page boundary.
constexpr bool Crosses(uint32_t linear, uint32_t bytes) {
  return linear % PageBytes + bytes > PageBytes;
}
}  // namespace dma

// The first sector of a hard drive: four partition entries, each opening
// with its boot indicator, and the signature in its last two bytes.
namespace mbr {
constexpr uint16_t PartitionTable = 0x1BE;
constexpr uint16_t EntrySize = 16;
constexpr uint8_t Entries = 4;
constexpr uint8_t ActiveEntry = 0x80;  // boot indicator of the active entry
constexpr uint16_t SignatureOffset = 510;
constexpr uint8_t Signature0 = 0x55, Signature1 = 0xAA;
}  // namespace mbr

// Video modes and adapters.
namespace video {
constexpr uint8_t ColourTextMode = 0x03;
constexpr uint8_t MonochromeMode = 0x07;
constexpr uint16_t ColourSegment = 0xB800, MonochromeSegment = 0xB000;
// The CRTC's index port (its data port follows), as the firmware data area
// gives it.
constexpr uint16_t ColourCrtcPort = 0x3D4, MonochromeCrtcPort = 0x3B4;
// The sequencer's and the graphics controller's index ports: a word written
// there sets the register of its low byte to its high byte.
constexpr uint16_t SequencerPort = 0x3C4, GraphicsPort = 0x3CE;
constexpr uint8_t SeqMapMask = 0x02, SeqMemoryMode = 0x04;  // sequencer
constexpr uint8_t GfxReadMap = 0x04, GfxMode = 0x05, GfxMisc = 0x06;
constexpr uint8_t Columns = 80, Rows = 25;
constexpr uint16_t RowBytes = Columns * 2;       // character and attribute
constexpr uint16_t PageBytes = RowBytes * Rows;  // one 80 by 25 page
// The text page's segment in a mode: B000h in mode 7, else B800h.
constexpr uint16_t TextSegment(uint8_t mode) {
  return mode == MonochromeMode ? MonochromeSegment : ColourSegment;
}
constexpr uint16_t CrtcPort(uint8_t mode) {
  return mode == MonochromeMode ? MonochromeCrtcPort : ColourCrtcPort;
}
// Display classes, as the kit detects them and the virtual PC offers them.
enum class DisplayClass : uint8_t { Mda, Cga, Ega, Mcga, Vga };
}  // namespace video

// Key words: scan code in the high byte, character in the low byte.
namespace key {
constexpr uint16_t Esc = 0x011B, Enter = 0x1C0D, Backspace = 0x0E08,
                   Tab = 0x0F09, Space = 0x3920;
constexpr uint16_t Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00,
                   Home = 0x4700, End = 0x4F00, PgUp = 0x4900, PgDn = 0x5100,
                   Ins = 0x5200, Del = 0x5300;
constexpr uint16_t F1 = 0x3B00, F3 = 0x3D00, F11 = 0x8500, F12 = 0x8600;
constexpr uint16_t ShiftF1 = 0x5400, CtrlF1 = 0x5E00, AltF1 = 0x6800;
// F1 to F10 (n from 1).
constexpr uint16_t Function(int n) {
  return uint16_t((0x3A + n) << 8);
}
// A key word's scan code: what the keyboard sends for the key (set 1).
constexpr uint8_t ScanOf(uint16_t keyWord) {
  return uint8_t(keyWord >> 8);
}
// The shift keys' scan codes; they give no key word of their own.
constexpr uint8_t LeftShiftScan = 0x2A, ControlScan = 0x1D, AltScan = 0x38;
// The US keyboard's rows of character keys: the first key's scan code
// (the next keys' follow on) and each key's character, unshifted and
// shifted.
struct CharacterRow {
  uint8_t firstScan;
  const char *plain, *shifted;
};
constexpr CharacterRow CharacterRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};
}  // namespace key

// The emulators' debug console: a byte written to the port goes to QEMU's
// -debugcon (Bochs mixes it into its terminal).
namespace debugcon {
constexpr uint16_t Port = 0xE9;
}  // namespace debugcon

}  // namespace pc
