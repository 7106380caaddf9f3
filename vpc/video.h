// The video firmware, interrupt 10h, and the text page in video memory
// (B800h, or B000h in mode 7). Cursor position, shape, mode and rows live in
// the firmware data area, as the BIOS keeps them.
#pragma once

#include <cstdint>
#include <vector>

#include "vpc/config.h"
#include "vpc/traffic.h"
#include "vpc/vpc.h"

namespace vpc {

struct VideoState {
  DisplayClass display = DisplayClass::Vga;
  uint16_t segment = pc::video::ColourSegment;
  std::vector<GlyphLoad> glyphs;
};
extern VideoState video;

void ResetVideo(const Config &config);

void Int10_01(Regs &r);  // set cursor shape: CH start, CL end
void Int10_02(Regs &r);  // set cursor position: BH page, DH row, DL column
void Int10_03(Regs &r);  // read cursor: CX shape, DX position
void Int10_0E(Regs &r);  // teletype AL; BEL sounds (recorded)
void Int10_0F(Regs &r);  // AL mode, AH columns, BH page
void Int10_11(Regs &r, const void *table);  // 1100h load user glyphs
void Int10_12(Regs &r);                     // BL=10h EGA information
void Int10_1A(Regs &r);                     // 1A00h display combination code

}  // namespace vpc
