// INT 21h services both DOSes give alike, over one register frame: the
// version, the interrupt vectors, the memory blocks and the PSP. Success
// clears the carry where DOS reports one; failure sets it with the DOS
// error code in AX.
#pragma once

#include <cstdint>

#include "dos/regs.h"

namespace dos {

// What a DOS is set up with at boot: the version it reports and the PSP
// of the program it runs (the owner of the blocks that program takes).
void SetVersion(uint8_t major, uint8_t minor);
void SetProgram(uint16_t psp);

void Int21_25(Regs &r);  // set vector AL to DS:DX
void Int21_30(Regs &r);  // version: AL major, AH minor
void Int21_35(Regs &r);  // get vector AL: ES:BX
// 48h BX paragraphs; 49h ES block; 4Ah ES block, BX new size. AX the block
// (48h); for 08h, BX the largest size available (48h, 4Ah).
void Int21_48(Regs &r);
void Int21_49(Regs &r);
void Int21_4A(Regs &r);
void Int21_62(Regs &r);  // BX = PSP

}  // namespace dos
