// The program's own drawings of the 27 Hebrew letters of code page 862,
// loaded into the character generator of EGA and VGA adapters (flpimage
// only).
#pragma once

#include <cstdint>

namespace console {

constexpr uint8_t HebrewLetterCount = 27;
constexpr uint16_t FirstHebrewCode = 0x80;  // alef; tav is 9Ah

// 27 patterns for the codes 80h to 9Ah in order, Rows bytes each, one byte
// per pixel row from the top, the most significant bit leftmost.
template <uint8_t Rows>
struct GlyphTable {
  uint8_t bytes[HebrewLetterCount * Rows];
};

// ---- State

// The LCD display setting the census settled: the 18-row patterns are used.
extern bool LcdDisplay;

extern const GlyphTable<16> HebrewGlyphs16;
// HebrewGlyphs16 with two blank rows on top of every pattern.
extern const GlyphTable<18> HebrewGlyphs18;

// ---- Operations

// On an EGA or VGA in 25-row text other than mode 7: loads the patterns for
// 80h to 9Ah into character block 0 (18 rows with LcdDisplay, else 16) and
// hides the text cursor. Elsewhere it does nothing.
void LoadHebrewGlyphs();

}  // namespace console
