// DOS's memory arena: the chain of memory control blocks behind services
// 48h, 49h and 4Ah. The blocks live in the address space as DOS keeps them
// (an 'M' or 'Z' byte, the owner's PSP, the size in paragraphs).
#pragma once

#include <cstdint>

namespace vpc {

// Lays out the environment's block, DOS's own below psp when the program
// is loaded higher than the lowest segment, the program's block at psp and
// one free block of freeParagraphs (capped at the end of conventional
// memory).
void ResetArena(uint16_t psp, uint16_t freeParagraphs);

}  // namespace vpc
