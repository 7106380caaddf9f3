// The address space and DOS's layout in it.
#include "vpc/memory.h"

#include <algorithm>
#include <cstring>

#include "disk/machine/pc_facts.h"
#include "vpc/arena.h"

namespace vpc {

// The vector is empty until ResetMemory sizes it, and the accessors index it without a check, so
// the reset must come before any access.
MemoryState memory;

void CopyOut(void *dst, uint16_t segment, uint16_t offset, uint32_t count) {
  const uint32_t start = Linear(segment, offset);
  // The block copy is valid only if the range stays inside the segment and below 1 MiB. Offset
  // FFF0h with count 20h fails the first test: the bytewise loop reads 16 bytes up to FFFFh, then
  // 16 from offset 0.
  if (uint32_t(offset) + count <= 0x10000 && start + count <= 0x100000) {
    if (count) std::memcpy(dst, &memory.bytes[start], count);
    return;
  }
  auto *out = static_cast<uint8_t *>(dst);
  for (uint32_t i = 0; i < count; ++i)
    out[i] = ReadByte(segment, uint16_t(offset + i));
}

void CopyIn(uint16_t segment, uint16_t offset, const void *src,
            uint32_t count) {
  const uint32_t start = Linear(segment, offset);
  if (uint32_t(offset) + count <= 0x10000 && start + count <= 0x100000) {
    // With a count of 0, start may equal 100000h, one past the last byte, so the element must not
    // be touched.
    if (count) std::memcpy(&memory.bytes[start], src, count);
    return;
  }
  auto *in = static_cast<const uint8_t *>(src);
  for (uint32_t i = 0; i < count; ++i)
    WriteByte(segment, uint16_t(offset + i), in[i]);
}

namespace {

// Every vector points at its own IRET in the ROM.
void InitVectors() {
  for (uint16_t n = 0; n < 256; ++n) {
    // Vector 10h, for example, gets offset E040h, stored at 0000:0040h with the segment in the
    // next word.
    const uint16_t target = uint16_t(layout::FirmwareVectors + n * 4);
    WriteWord(0, uint16_t(n * 4), target);
    WriteWord(0, uint16_t(n * 4 + 2), pc::rom::Segment);
    WriteByte(pc::rom::Segment, target, 0xCF);  // IRET
  }
}

void InitDataArea(const Config &config) {
  uint16_t equipment = 0x0002;  // math coprocessor
  uint8_t floppies = 0, hardDrives = 0;
  for (const DriveConfig &d : config.drives) {
    if (pc::drive::IsFloppy(d.number))
      ++floppies;
    else
      ++hardDrives;
  }
  // Bit 0 says that floppies exist and bits 6 and 7 hold their number less one: two drives give
  // 0041h. With the coprocessor and a colour mode the word becomes 0063h.
  if (floppies) equipment |= 0x0001 | uint16_t((floppies - 1) << 6);
  equipment |= config.video.mode == pc::video::MonochromeMode ? 0x0030 : 0x0020;
  WriteWord(bda::Segment, bda::Equipment, equipment);
  WriteByte(bda::Segment, bda::HardDiskCount, hardDrives);
  WriteWord(bda::Segment, bda::KeyStart, bda::KeyBuffer);
  WriteWord(bda::Segment, bda::KeyEnd, bda::KeyBufferEnd);
  // Equal head and tail make the ring empty; PutKey and TakeKey depend on these four words.
  WriteWord(bda::Segment, bda::KeyHead, bda::KeyBuffer);
  WriteWord(bda::Segment, bda::KeyTail, bda::KeyBuffer);
}

// PSP:2Ch -> environment: the strings, a double zero, a word 1, the path.
void InitEnvironment(const Config &config) {
  uint16_t at = 0;
  auto put = [&](const std::string &s) {
    for (char c : s) WriteByte(layout::Environment, at++, uint8_t(c));
    WriteByte(layout::Environment, at++, 0);
  };
  for (const std::string &s : config.environment) put(s);
  // With no strings, this zero stands in for the missing string's terminator, so the double zero
  // is still there and the word 1 lands at offset 2.
  if (config.environment.empty()) WriteByte(layout::Environment, at++, 0);
  WriteByte(layout::Environment, at++, 0);
  WriteWord(layout::Environment, at, 1);
  at += 2;
  put(config.programPath);
}

void InitPsp(const Config &config) {
  const uint16_t psp = memory.psp;
  WriteWord(psp, 0x00, 0x20CD);  // INT 20h
  WriteWord(psp, 0x02, layout::ArenaLimit);
  WriteWord(psp, pc::psp::Environment, layout::Environment);
  const std::string &tail = config.commandTail;
  const uint8_t length =
      uint8_t(std::min<size_t>(tail.size(), pc::psp::TailLength));
  WriteByte(psp, pc::psp::Tail, length);
  for (uint8_t i = 0; i < length; ++i)
    WriteByte(psp, uint16_t(pc::psp::Tail + 1 + i), uint8_t(tail[i]));
  WriteByte(psp, uint16_t(pc::psp::Tail + 1 + length), 0x0D);
}

}  // namespace

void ResetMemory(const Config &config) {
  // Clears everything left from an earlier run, so it must precede the Init calls. The PSP segment
  // is set next because InitPsp and ResetArena use it.
  memory.bytes.assign(0x100000, 0);
  memory.psp = config.loadSegment;
  InitVectors();
  InitDataArea(config);
  WriteByte(pc::rom::Segment, pc::rom::ModelByte, config.modelByte);
  InitEnvironment(config);
  InitPsp(config);
  ResetArena(memory.psp, config.heapParagraphs);
}

}  // namespace vpc
