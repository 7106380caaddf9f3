// What the kit's own files share and no caller needs: the kit's cursor, the
// video page and the button presses the mouse event handler recorded.
#pragma once

#include <cstdint>

#include "disk/machine/pc_facts.h"

namespace kit {

// ---- State

constexpr uint8_t ScreenColumns = pc::video::Columns;

// The kit's cursor in screen coordinates, 0-based; the hardware cursor
// follows it once per console call.
extern uint8_t CursorColumn, CursorRow;
// The active video page, for the cursor services.
extern uint8_t VideoPage;

// ---- Operations

// Puts the hardware cursor where the kit's cursor is.
void SyncCursor();
// The offset of a screen cell (0-based) in video memory.
inline uint16_t CellOffset(uint8_t column, uint8_t row) {
  return uint16_t((row * ScreenColumns + column) * 2);
}
// Takes the oldest recorded button press as its button key; 0 when none.
uint16_t TakeButtonKey();

}  // namespace kit
