// The text cursor's shape: saved at start-up, hidden while windows are drawn,
// shown again in the saved shape.
#pragma once

#include <cstdint>

namespace console {

// ---- State

// Start and end scan line of the cursor as found at start-up.
extern uint8_t SavedCursorStart, SavedCursorEnd;

// ---- Operations

void SaveCursorShape();  // reads the shape of page 0 into the saved shape
void CursorOff();        // hides the text cursor
void CursorOn();         // shows it in the saved shape

}  // namespace console
