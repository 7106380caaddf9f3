// Interrupt 33h.
#include "vpc/mouse.h"

#include "vpc/clock.h"
#include "vpc/vpc.h"

namespace vpc {

MouseState mouse;

namespace {
constexpr uint16_t LeftPressed = 0x0002;  // event mask bit 1
}

void ResetMouse(const Config &config) {
  mouse = {};
  mouse.present = config.mouse.present;
  mouse.buttons = config.mouse.buttons;
}

// A reset also hides the cursor and switches events off. Without a driver
// the interrupt returns at once: AX stays 0.
void Int33_00(Regs &r) {
  if (!mouse.present) return;
  mouse.level = -1;
  mouse.eventMask = 0;
  mouse.handler = nullptr;
  mouse.column = 320;
  mouse.row = 100;
  r.ax = 0xFFFF;
  r.bx = mouse.buttons;
}

void Int33_01(Regs &) {
  if (mouse.present && mouse.level < 0) ++mouse.level;
}

void Int33_02(Regs &) {
  if (mouse.present) --mouse.level;
}

void Int33_0C(Regs &r, machine::MouseEventHandler handler) {
  if (!mouse.present) return;
  mouse.eventMask = r.cx;
  mouse.handler = handler;
}

void ClickMouse() {
  Entry e;
  e.kind = Entry::Kind::Click;
  e.startMs = NowMs();
  const bool taken =
      mouse.present && mouse.handler && (mouse.eventMask & LeftPressed);
  e.value = taken;
  CurrentTraffic().Record(e);
  if (taken) mouse.handler(LeftPressed, 0x0001, mouse.column, mouse.row);
}

}  // namespace vpc
