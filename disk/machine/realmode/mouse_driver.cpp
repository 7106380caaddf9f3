// Mouse driver, interrupt 33h: reset, cursor, event handler.
#include "entry_stubs.h"

namespace machine {

namespace {

struct Regs {
  uint16_t ax, bx, cx, dx;
};

// ES:DX carries the event entry for 0Ch; ES and EBP are saved by hand.
void Mouse(Regs &r, FarPtr entry = {0, 0}) {
  uint16_t es = entry.segment;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "movw %w4, %%es\n\t"
      "int $0x33\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(es)
      :
      : "edi", "memory");
}

}  // namespace

MouseResetRegs MouseReset() {
  // With no driver loaded the vector may be 0000:0000: calling it would
  // crash, so that counts as "no mouse" (AX = 0).
  if (DosGetVector(0x33) == FarPtr{0, 0}) return {0, 0};
  Regs r{0x0000, 0, 0, 0};
  Mouse(r);
  return {r.ax, r.bx};
}

void MouseShowCursor() {
  Regs r{0x0001, 0, 0, 0};
  Mouse(r);
}

void MouseHideCursor() {
  Regs r{0x0002, 0, 0, 0};
  Mouse(r);
}

void MouseSetEventHandler(uint16_t cx, MouseEventHandler handler) {
  FarPtr entry = realmode::MouseEventEntry(handler);
  Regs r{0x000C, 0, cx, entry.offset};
  Mouse(r, entry);
}

}  // namespace machine
