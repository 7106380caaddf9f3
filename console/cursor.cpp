#include "console/cursor.h"

#include "disk/machine/machine.h"
#include "kit/kit.h"

namespace console {

uint8_t SavedCursorStart, SavedCursorEnd;

namespace {

// The shape the firmware takes for "no cursor".
constexpr uint8_t HiddenStart = 0x0F, HiddenEnd = 0x00;

// EGA and VGA BIOSes may take the current video mode in AL when the shape is
// set; other adapters get AL as the register happens to hold it (0 here).
uint8_t ShapeAL() {
  const bool egaOrVga = kit::Display == kit::DisplayClass::Ega ||
                        kit::Display == kit::DisplayClass::Vga;
  return egaOrVga ? kit::VideoMode : 0;
}

}  // namespace

void SaveCursorShape() {
  const machine::CursorRegs regs = machine::VideoGetCursor(0);
  SavedCursorStart = regs.ch;
  SavedCursorEnd = regs.cl;
}

void CursorOff() {
  machine::VideoSetCursorShape(ShapeAL(), HiddenStart, HiddenEnd);
}

void CursorOn() {
  machine::VideoSetCursorShape(ShapeAL(), SavedCursorStart, SavedCursorEnd);
}

}  // namespace console
