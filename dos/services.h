// INT 21h services both DOSes give alike, over one register frame: the
// time, Ctrl-Break checking, the version, the interrupt vectors, the remote
// drive query, the memory blocks, the PSP and the exit. Success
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
uint16_t ProgramPsp();

// What each DOS supplies to them, as it supplies dos/far.h's memory.
uint32_t TimeOfDayHundredths();  // since midnight
enum class DriveKind : uint8_t { None, Local, Remote };
DriveKind KindOfDrive(uint8_t drive);  // as 4409h's BL: 0 the default
[[noreturn]] void EndProgram(uint8_t code);

void SetBreakChecking(bool on);  // the state at start, then 3301h's
bool BreakChecking();

// A service with subfunctions answers false, registers untouched, for one
// it does not give: each DOS answers that its own way.
void Int21_25(Regs &r);  // set vector AL to DS:DX
void Int21_2C(Regs &r);  // time of day: CH h, CL min, DH s, DL 1/100
void Int21_30(Regs &r);  // version: AL major, AH minor
[[nodiscard]] bool Int21_33(Regs &r);  // 3300h get / 3301h set (DL)
void Int21_35(Regs &r);                // get vector AL: ES:BX
[[nodiscard]] bool Int21_44(Regs &r);  // 4409h: is drive BL remote, DX bit 12
// 48h BX paragraphs; 49h ES block; 4Ah ES block, BX new size. AX the block
// (48h); for 08h, BX the largest size available (48h, 4Ah).
void Int21_48(Regs &r);
void Int21_49(Regs &r);
void Int21_4A(Regs &r);
[[noreturn]] void Int21_4C(Regs &r);  // exit with AL
void Int21_62(Regs &r);               // BX = PSP

}  // namespace dos
