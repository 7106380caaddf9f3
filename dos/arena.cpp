// DOS's memory arena over the control blocks in memory.
#include "dos/arena.h"

#include "disk/machine/pc_facts.h"
#include "dos/far.h"
#include "dos/layout.h"

namespace dos {

namespace {

uint16_t FirstMcb;

struct Mcb {
  uint16_t segment;  // of the control block itself
  uint8_t type;
  uint16_t owner;
  uint16_t size;
};

Mcb ReadMcb(uint16_t segment) {
  return {segment, FarByte(segment, mcb::Type), FarWord(segment, mcb::Owner),
          FarWord(segment, mcb::Size)};
}

void WriteMcb(const Mcb &m) {
  SetFarByte(m.segment, mcb::Type, m.type);
  SetFarWord(m.segment, mcb::Owner, m.owner);
  SetFarWord(m.segment, mcb::Size, m.size);
}

bool Valid(const Mcb &m) {
  return m.type == mcb::Middle || m.type == mcb::Last;
}

uint16_t Next(const Mcb &m) {
  return uint16_t(m.segment + 1 + m.size);
}

// Joins the free blocks after m into m (m itself may be owned: then the
// caller must not keep the join; see Resize).
void MergeFree(Mcb &m) {
  while (m.type == mcb::Middle) {
    const Mcb next = ReadMcb(Next(m));
    if (!Valid(next) || next.owner != mcb::Free) return;
    m.size = uint16_t(m.size + 1 + next.size);
    m.type = next.type;
  }
}

// Splits m at size paragraphs, the rest becoming a free block.
void Split(Mcb &m, uint16_t size) {
  if (m.size == size) return;
  const Mcb rest{uint16_t(m.segment + 1 + size), m.type, mcb::Free,
                 uint16_t(m.size - size - 1)};
  WriteMcb(rest);
  m.type = mcb::Middle;
  m.size = size;
}

// The control block of block on the chain: 0, 07h or 09h.
uint16_t FindBlock(uint16_t block, Mcb &found) {
  for (uint16_t seg = FirstMcb;;) {
    const Mcb m = ReadMcb(seg);
    if (!Valid(m)) return pc::doserr::ArenaTrashed;
    if (uint16_t(m.segment + 1) == block) {
      found = m;
      return 0;
    }
    if (m.type == mcb::Last) return pc::doserr::BadBlock;
    seg = Next(m);
  }
}

}  // namespace

void LayArena(uint16_t environment, uint16_t environmentParagraphs,
              uint16_t psp, uint16_t programParagraphs, uint16_t top) {
  FirstMcb = uint16_t(environment - 1);
  WriteMcb({FirstMcb, mcb::Middle, psp, environmentParagraphs});
  const uint16_t below = uint16_t(environment + environmentParagraphs);
  if (uint16_t(psp - 1) > below)
    WriteMcb({below, mcb::Middle, mcb::Dos, uint16_t(psp - 2 - below)});
  const uint16_t end = uint16_t(psp + programParagraphs);
  const bool rest = end < top;
  WriteMcb({uint16_t(psp - 1), rest ? mcb::Middle : mcb::Last, psp,
            programParagraphs});
  if (rest) WriteMcb({end, mcb::Last, mcb::Free, uint16_t(top - end - 1)});
}

MemoryAnswer Allocate(uint16_t paragraphs, uint16_t owner) {
  uint16_t largest = 0;
  for (uint16_t seg = FirstMcb;;) {
    Mcb m = ReadMcb(seg);
    if (!Valid(m)) return {pc::doserr::ArenaTrashed, 0};
    if (m.owner == mcb::Free) {
      MergeFree(m);
      WriteMcb(m);
      if (m.size >= paragraphs) {
        Split(m, paragraphs);
        m.owner = owner;
        WriteMcb(m);
        return {0, uint16_t(m.segment + 1)};
      }
      if (m.size > largest) largest = m.size;
    }
    if (m.type == mcb::Last) break;
    seg = Next(m);
  }
  return {pc::doserr::NotEnoughMemory, largest};
}

MemoryAnswer FreeBlock(uint16_t block) {
  Mcb m;
  if (const uint16_t e = FindBlock(block, m)) return {e, 0};
  m.owner = mcb::Free;
  WriteMcb(m);
  return {};
}

MemoryAnswer Resize(uint16_t block, uint16_t paragraphs) {
  Mcb m;
  if (const uint16_t e = FindBlock(block, m)) return {e, 0};
  MergeFree(m);
  if (m.size < paragraphs) return {pc::doserr::NotEnoughMemory, m.size};
  Split(m, paragraphs);
  WriteMcb(m);
  return {};
}

bool ArenaWhole() {
  for (uint16_t seg = FirstMcb;;) {
    const Mcb m = ReadMcb(seg);
    if (!Valid(m)) return false;
    if (m.type == mcb::Last) return true;
    seg = Next(m);
  }
}

}  // namespace dos
