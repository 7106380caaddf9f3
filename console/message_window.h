// The framed one-line message window that waits for a key or a timeout
// (drvclone only).
#pragma once

#include <cstdint>

#include "runtime/bstring.h"

namespace console {

// The key word MessageWindowAt returns when it times out.
constexpr uint16_t MessageTimedOut = 0xFFFF;

// Shows at most the first 67 characters of text in a one-row window whose
// inner area starts at column x, row y, with a shadow, and waits: with a
// timeout of 5000 or more for a key or button (and says so on the bottom
// frame line), otherwise for steps of 100 ms while 100 x steps <= timeout
// (0 means 1500). Waiting keys are flushed before and after. Returns the key
// word that closed it, or MessageTimedOut.
uint16_t MessageWindowAt(const runtime::BString &text, uint8_t x, uint8_t y,
                         uint8_t frameFg, uint8_t textFg, uint8_t bg,
                         int16_t timeout);

// MessageWindowAt centred on row y: x = 40 - n / 2 for the cut length n.
uint16_t MessageWindow(const runtime::BString &text, uint8_t y, uint8_t frameFg,
                       uint8_t textFg, uint8_t bg, int16_t timeout);

}  // namespace console
