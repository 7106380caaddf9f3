// Memory blocks (21h 48h, 49h, 4Ah) over the conventional memory the DOS
// and the program leave: a table of blocks, first fit.
#include "pcdos/pcdos.h"

namespace pcdos {

namespace {

struct Block {
  uint16_t segment = 0, paragraphs = 0;  // paragraphs 0: unused entry
};
constexpr uint8_t MaxBlocks = 16;
Block Blocks[MaxBlocks];
uint16_t First, Top;  // the arena: [First, Top)

Block *BlockAt(uint16_t segment) {
  for (Block &b : Blocks)
    if (b.paragraphs && b.segment == segment) return &b;
  return nullptr;
}

// The first block that starts at or after segment, or Top.
uint16_t NextStart(uint16_t segment, const Block *except) {
  uint16_t next = Top;
  for (const Block &b : Blocks)
    if (&b != except && b.paragraphs && b.segment >= segment &&
        b.segment < next)
      next = b.segment;
  return next;
}

// The free gap that starts at segment (a block's end or First).
uint16_t GapAfter(uint16_t segment) {
  return uint16_t(NextStart(segment, nullptr) - segment);
}

// Largest gap, and the first gap of at least paragraphs (0 when none).
uint16_t FindGap(uint16_t paragraphs, uint16_t &largest) {
  largest = 0;
  uint16_t found = 0;
  auto consider = [&](uint16_t start) {
    if (start >= Top || BlockAt(start)) return;
    const uint16_t gap = GapAfter(start);
    if (gap > largest) largest = gap;
    if (!found && gap >= paragraphs && gap) found = start;
  };
  consider(First);
  for (const Block &b : Blocks)
    if (b.paragraphs) consider(uint16_t(b.segment + b.paragraphs));
  return found;
}

}  // namespace

void InitMemory(uint16_t first, uint16_t top, uint16_t program) {
  First = first;
  Top = top;
  Blocks[0] = {program, uint16_t(top - program)};
}

void Int21_48() {
  uint16_t largest;
  const uint16_t start = FindGap(Bx(), largest);
  Block *free = nullptr;
  for (Block &b : Blocks)
    if (!b.paragraphs && !free) free = &b;
  if (!start || !free || Bx() == 0) {
    SetBx(largest);
    Fail(pc::doserr::NotEnoughMemory);
    return;
  }
  *free = {start, Bx()};
  Succeed();
  SetAx(start);
}

void Int21_49() {
  Block *b = BlockAt(pcdos_frame.es);
  if (!b) {
    Fail(pc::doserr::BadBlock);
    return;
  }
  *b = {};
  Succeed();
}

void Int21_4A() {
  Block *b = BlockAt(pcdos_frame.es);
  if (!b) {
    Fail(pc::doserr::BadBlock);
    return;
  }
  const uint16_t room =
      uint16_t(NextStart(uint16_t(b->segment + 1), b) - b->segment);
  if (Bx() > room) {
    SetBx(room);
    Fail(pc::doserr::NotEnoughMemory);
    return;
  }
  b->paragraphs = Bx();
  Succeed();
}

}  // namespace pcdos
