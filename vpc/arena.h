// DOS's memory arena: the chain of memory control blocks behind services
// 48h, 49h and 4Ah. The blocks live in the address space as DOS keeps them
// (an 'M' or 'Z' byte, the owner's PSP, the size in paragraphs).
#pragma once

#include <cstdint>

#include "vpc/traffic.h"

namespace vpc {

// Lays out the environment's block, DOS's own below psp when the program
// is loaded higher than the lowest segment, the program's block at psp and
// one free block of freeParagraphs (capped at the end of conventional
// memory).
void ResetArena(uint16_t psp, uint16_t freeParagraphs);

// The services on registers: 48h BX paragraphs; 49h ES block; 4Ah ES block,
// BX new size. Success: carry clear, AX the block (48h). Failure: carry,
// AX the error code, BX the largest size available (48h, 4Ah).
void Int21_48(Regs &r);
void Int21_49(Regs &r);
void Int21_4A(Regs &r);

}  // namespace vpc
