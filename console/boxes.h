// Filled blocks, single-line boxes and shadows, drawn straight into the
// screen (drvclone only). Coordinates are 1-based, column first.
#pragma once

#include <cstdint>

namespace console {

// Fills rows y1 to y2 from column x1 with (x2 - x1 + 1) copies of ch (the
// difference in 8 bits, cut to 80), in fg on bg. Leaves the mouse alone.
void FillBlock(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, char ch,
               uint8_t fg, uint8_t bg);

// Sets the colours, clears the rectangle and frames it one column inside on
// the left and right, on its top and bottom rows; columns x1 and x2 stay
// blank.
void DrawBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg,
             uint8_t bg);

// Shades the cells below and right of the box of a window whose inner
// rectangle is given: row y2 + 2 from column x1 + 1 to x2 + 4, and columns
// x2 + 3 and x2 + 4 from row y1 to y2 + 1. Colours 0 to 7 keep the
// characters and give them palLightGray on colour; higher colours give the
// light-shade character in colour on palBlack.
void DrawShadow(uint8_t colour, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);

}  // namespace console
