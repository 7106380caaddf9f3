// Text colours and direct writes into the screen with a given colour.
#pragma once

#include <cstdint>

#include "runtime/bstring.h"

namespace console {

// The kit's text foreground and background, hence kit::CurrentAttr.
void SetColours(uint8_t fg, uint8_t bg);

// Writes text at column x, row y with attribute fg + 16 x bg through the
// kit's write-at; the mouse cursor is hidden meanwhile if it is shown.
void WriteXY(uint8_t x, uint8_t y, const runtime::BString &text, uint8_t fg,
             uint8_t bg);

// fg + 16 x bg, kept to 8 bits.
inline uint8_t Attribute(uint8_t fg, uint8_t bg) {
  return uint8_t(fg + 16 * bg);
}

}  // namespace console
