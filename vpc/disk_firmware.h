// The disk firmware, interrupt 13h, over the virtual PC's drives: one handler
// per function, on registers, as an AT BIOS answers them.
#pragma once

#include "vpc/traffic.h"

namespace vpc {

// Dispatches on AH; buffer is the host memory ES:BX stands for.
void Int13(Regs &r, void *buffer);

void Int13_00(Regs &r);                // reset disk system
void Int13_02(Regs &r, void *buffer);  // read sectors
void Int13_03(Regs &r, void *buffer);  // write sectors
void Int13_04(Regs &r, void *buffer);  // verify sectors
void Int13_08(Regs &r);                // get drive parameters

}  // namespace vpc
