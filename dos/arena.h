// DOS's memory arena: a chain of memory control blocks (dos/layout.h) in
// conventional memory, behind services 48h, 49h and 4Ah. First fit; free
// neighbours are merged while the chain is walked, as DOS merges them. A
// chain a program wrote over answers 07h.
#pragma once

#include <cstdint>

namespace dos {

// Lays out the chain from the environment's block: its control block at
// environment - 1 (owned by psp), a block of DOS's own up to the program's
// control block when the program is loaded higher, the program's block at
// psp of programParagraphs and, below top, one free block with the rest.
// The chain ends at top.
void LayArena(uint16_t environment, uint16_t environmentParagraphs,
              uint16_t psp, uint16_t programParagraphs, uint16_t top);

// 0 or a DOS error; value is the block (Allocate) or, for 08h, the largest
// size there is room for (Allocate, Resize).
struct MemoryAnswer {
  uint16_t error = 0;
  uint16_t value = 0;
};

MemoryAnswer Allocate(uint16_t paragraphs, uint16_t owner);
MemoryAnswer FreeBlock(uint16_t block);
MemoryAnswer Resize(uint16_t block, uint16_t paragraphs);

// True while the chain from its first block to its last is whole.
bool ArenaWhole();

}  // namespace dos
