// The mouse driver, interrupt 33h: reset, show and hide counting, and the
// program's event handler, which {Click} in a key script calls.
#pragma once

#include <cstdint>

#include "disk/machine/machine.h"
#include "vpc/config.h"
#include "vpc/traffic.h"

namespace vpc {

struct MouseState {
  bool present = false;
  uint16_t buttons = 2;
  int level = -1;  // the driver's cursor counter: shown at 0
  uint16_t eventMask = 0;
  machine::MouseEventHandler handler = nullptr;
  uint16_t column = 320, row = 100;  // pixels, the centre after a reset
};
extern MouseState mouse;

void ResetMouse(const Config &config);

void Int33_00(Regs &r);  // reset: AX FFFFh and BX buttons when present
void Int33_01(Regs &r);  // show cursor
void Int33_02(Regs &r);  // hide cursor
// 0Ch set event handler: CX mask, the handler beside the registers.
void Int33_0C(Regs &r, machine::MouseEventHandler handler);

// A left button press: the handler runs when its mask has bit 1.
void ClickMouse();

}  // namespace vpc
