// The window stack (drvclone only): up to three framed windows, each saving
// the screen, the kit's cursor and the kit's window it opens over.
#pragma once

#include <cstdint>

namespace console {

// ---- State

// Open windows, 0 to 3.
extern uint8_t WindowLevel;

// ---- Operations

// Reserves the four save records from the heap; with less than 24048 bytes
// free, stops the program at once with exit code 0 and no message.
void InitWindowStack();

// Opens a framed window one level up (closing the topmost first when three
// are open) over the inner rectangle x1, y1, x2, y2; all four 0 give the
// level's default place. The frame is in frameFg on bg modulo 15, the window
// becomes the kit's window and the text cursor is hidden.
void PushWindow(uint8_t frameFg, uint8_t bg, uint8_t x1, uint8_t y1, uint8_t x2,
                uint8_t y2);

// Closes up to count windows, each giving back the screen, the kit's window
// and cursor it saved and setting the colours palTextFore on palTextBack.
// The text cursor stays hidden.
void PopWindow(uint8_t count);

}  // namespace console
