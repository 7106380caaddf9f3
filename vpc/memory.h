// The 1 MiB real-mode address space and the layout the virtual PC gives it:
// vectors, firmware data area, DOS's environment, PSP and memory arena, video
// memory and the ROM.
#pragma once

#include <cstdint>
#include <vector>

#include "disk/machine/pc_facts.h"
#include "vpc/config.h"

namespace vpc {

// Firmware data area offsets (pc_facts.h).
namespace bda = pc::bda;

// Where DOS's structures sit. Each block is preceded by its memory control
// block (MCB) one paragraph below.
namespace layout {
constexpr uint16_t Environment = 0x0200;  // 0FFh paragraphs
constexpr uint16_t EnvironmentParagraphs = 0x00FF;
constexpr uint16_t ArenaLimit = 0xA000;  // end of conventional memory
// The program's 64 KiB block, its PSP at the load segment (Config), the MCB
// of the first free block right after it. Loaded above the lowest segment,
// the block has DOS's own memory below it.
constexpr uint16_t LowestPsp = 0x0300;
constexpr uint16_t PspParagraphs = 0x1000;
constexpr uint16_t HighestPsp = ArenaLimit - PspParagraphs - 1;
constexpr uint16_t FirmwareVectors = 0xE000;  // F000:E000h + 4 * vector
constexpr uint16_t FloppyTable = 0xEFC7;      // the diskette parameter table
}  // namespace layout

struct MemoryState {
  std::vector<uint8_t> bytes;        // the address space, 1 MiB
  uint16_t psp = layout::LowestPsp;  // the program's segment
};
extern MemoryState memory;

// The offset of a byte of the program's data in the program's segment. The
// program's data are host memory; the low 16 bits of the host address stand
// for the offset, in every place that needs one (ES:BX of a disk transfer,
// DS x 16 + offset for the program).
inline uint16_t NearOffset(const void *data) {
  return uint16_t(reinterpret_cast<uintptr_t>(data));
}

using pc::Linear;  // up to 10FFEFh: see Wrap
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
// The load segment must lie within LowestPsp and HighestPsp (Boot checks).
// Video memory is the video device's.
void ResetMemory(const Config &config);

}  // namespace vpc
