// The 1 MiB real-mode address space and the layout the virtual PC gives it:
// vectors, firmware data area, DOS's environment, PSP and memory arena, video
// memory and the ROM.
#pragma once

#include <cstdint>
#include <vector>

#include "vpc/config.h"

namespace vpc {

// Firmware data area, segment 0040h: the offsets used.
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
constexpr uint16_t Ticks = 0x6C;     // dword
constexpr uint16_t Midnight = 0x70;
constexpr uint16_t BreakFlag = 0x71;   // bit 7: Ctrl-Break seen
constexpr uint16_t DiskStatus = 0x74;  // last hard-disk status
constexpr uint16_t HardDiskCount = 0x75;
constexpr uint16_t KeyStart = 0x80;  // word: buffer start offset
constexpr uint16_t KeyEnd = 0x82;    // word: buffer end offset
constexpr uint16_t RowsMinusOne = 0x84;
constexpr uint16_t CharHeight = 0x85;  // word
}  // namespace bda

// Where DOS's structures sit. Each block is preceded by its memory control
// block (MCB) one paragraph below.
namespace layout {
constexpr uint16_t Environment = 0x0200;  // 0FFh paragraphs
constexpr uint16_t EnvironmentParagraphs = 0x00FF;
constexpr uint16_t Psp = 0x0300;  // the program's 64 KiB
constexpr uint16_t PspParagraphs = 0x1000;
constexpr uint16_t Arena = 0x1300;       // MCB of the first free block
constexpr uint16_t ArenaLimit = 0xA000;  // end of conventional memory
constexpr uint16_t Rom = 0xF000;
constexpr uint16_t ModelByte = 0xFFFE;        // offset in F000h
constexpr uint16_t FirmwareVectors = 0xE000;  // F000:E000h + 4 * vector
constexpr uint16_t FloppyTable = 0xEFC7;      // the diskette parameter table
}  // namespace layout

struct MemoryState {
  std::vector<uint8_t> bytes;  // the address space, 1 MiB
};
extern MemoryState memory;

inline uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (uint32_t(segment) << 4) + offset;  // up to 10FFEFh: see Wrap
}
inline uint32_t Wrap(uint32_t linear) {
  return linear & 0xFFFFF;
}

inline uint8_t ReadByte(uint16_t segment, uint16_t offset) {
  return memory.bytes[Wrap(Linear(segment, offset))];
}
inline void WriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
  memory.bytes[Wrap(Linear(segment, offset))] = value;
}
// Words wrap within the segment, as an 8086 access at offset FFFFh does.
inline uint16_t ReadWord(uint16_t segment, uint16_t offset) {
  return uint16_t(ReadByte(segment, offset) |
                  ReadByte(segment, uint16_t(offset + 1)) << 8);
}
inline void WriteWord(uint16_t segment, uint16_t offset, uint16_t value) {
  WriteByte(segment, offset, uint8_t(value));
  WriteByte(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

// Copies between the address space and host memory, offsets wrapping
// within the segment.
void CopyOut(void *dst, uint16_t segment, uint16_t offset, uint32_t count);
void CopyIn(uint16_t segment, uint16_t offset, const void *src, uint32_t count);

// Builds the address space for config: vectors at firmware addresses, the
// firmware data area, the ROM model byte, DOS's environment, PSP and arena.
// Video memory is the video device's.
void ResetMemory(const Config &config);

}  // namespace vpc
