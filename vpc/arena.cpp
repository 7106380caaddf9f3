// DOS's memory arena: first fit, free neighbours merged as DOS merges them,
// while walking the chain.
#include "vpc/arena.h"

#include "disk/machine/pc_facts.h"
#include "vpc/memory.h"

namespace vpc {

namespace {

constexpr uint16_t FirstMcb = layout::Environment - 1;
// The owner DOS writes in the control blocks of its own memory.
constexpr uint16_t DosOwner = 0x0008;

struct Mcb {
  uint16_t segment;  // of the control block itself
  uint8_t type;      // 'M', or 'Z' for the last
  uint16_t owner;    // 0 free
  uint16_t size;     // paragraphs after the control block
};

Mcb ReadMcb(uint16_t segment) {
  return {segment, ReadByte(segment, 0), ReadWord(segment, 1),
          ReadWord(segment, 3)};
}

void WriteMcb(const Mcb &m) {
  WriteByte(m.segment, 0, m.type);
  WriteWord(m.segment, 1, m.owner);
  WriteWord(m.segment, 3, m.size);
}

bool Valid(const Mcb &m) {
  return m.type == 'M' || m.type == 'Z';
}

uint16_t Next(const Mcb &m) {
  return uint16_t(m.segment + 1 + m.size);
}

// Joins the free blocks after m into m (m itself may be owned: then the
// caller must not keep the join; see Available).
void MergeFree(Mcb &m) {
  while (m.type == 'M') {
    const Mcb next = ReadMcb(Next(m));
    if (!Valid(next) || next.owner != 0) return;
    m.size = uint16_t(m.size + 1 + next.size);
    m.type = next.type;
  }
}

// Splits m at size paragraphs, the rest becoming a free block.
void Split(Mcb &m, uint16_t size) {
  if (m.size == size) return;
  const Mcb rest{uint16_t(m.segment + 1 + size), m.type, 0,
                 uint16_t(m.size - size - 1)};
  WriteMcb(rest);
  m.type = 'M';
  m.size = size;
}

// Finds the control block of block segment es on the chain.
bool FindBlock(uint16_t es, Mcb &found, bool &trashed) {
  trashed = false;
  for (uint16_t seg = FirstMcb;;) {
    Mcb m = ReadMcb(seg);
    if (!Valid(m)) {
      trashed = true;
      return false;
    }
    if (uint16_t(m.segment + 1) == es) {
      found = m;
      return true;
    }
    if (m.type == 'Z') return false;
    seg = Next(m);
  }
}

void Fail(Regs &r, uint16_t code) {
  r.carry = true;
  r.ax = code;
}

}  // namespace

void ResetArena(uint16_t psp, uint16_t freeParagraphs) {
  const uint16_t arena = uint16_t(psp + layout::PspParagraphs);
  const uint16_t most = uint16_t(layout::ArenaLimit - arena - 1);
  if (freeParagraphs > most) freeParagraphs = most;
  WriteMcb({FirstMcb, 'M', psp, layout::EnvironmentParagraphs});
  constexpr uint16_t below = layout::LowestPsp - 1;
  if (psp > layout::LowestPsp)
    WriteMcb({below, 'M', DosOwner, uint16_t(psp - 1 - layout::LowestPsp)});
  WriteMcb({uint16_t(psp - 1), 'M', psp, layout::PspParagraphs});
  WriteMcb({arena, 'Z', 0, freeParagraphs});
}

void Int21_48(Regs &r) {
  uint16_t largest = 0;
  for (uint16_t seg = FirstMcb;;) {
    Mcb m = ReadMcb(seg);
    if (!Valid(m)) return Fail(r, pc::doserr::ArenaTrashed);
    if (m.owner == 0) {
      MergeFree(m);
      WriteMcb(m);
      if (m.size >= r.bx) {
        Split(m, r.bx);
        m.owner = memory.psp;
        WriteMcb(m);
        r.carry = false;
        r.ax = uint16_t(m.segment + 1);
        return;
      }
      if (m.size > largest) largest = m.size;
    }
    if (m.type == 'Z') break;
    seg = Next(m);
  }
  Fail(r, pc::doserr::NotEnoughMemory);
  r.bx = largest;
}

void Int21_49(Regs &r) {
  Mcb m;
  bool trashed;
  if (!FindBlock(r.es, m, trashed))
    return Fail(r, trashed ? pc::doserr::ArenaTrashed : pc::doserr::BadBlock);
  m.owner = 0;
  WriteMcb(m);
  r.carry = false;
}

void Int21_4A(Regs &r) {
  Mcb m;
  bool trashed;
  if (!FindBlock(r.es, m, trashed))
    return Fail(r, trashed ? pc::doserr::ArenaTrashed : pc::doserr::BadBlock);
  Mcb joined = m;
  MergeFree(joined);
  if (joined.size < r.bx) {
    Fail(r, pc::doserr::NotEnoughMemory);
    r.bx = joined.size;
    return;
  }
  Split(joined, r.bx);
  WriteMcb(joined);
  r.carry = false;
}

}  // namespace vpc
