// The palette: the colours the programs write in, chosen once for a colour or
// a monochrome screen. The current text attribute is kit::CurrentAttr.
#pragma once

#include <cstdint>

namespace console {

// ---- State

extern uint8_t palBlack, palBlue, palGreen, palCyan, palRed, palMagenta,
    palBrown, palLightGray, palDarkGray, palLightBlue, palLightGreen,
    palLightCyan, palLightRed, palLightMagenta, palYellow, palWhite;
// The text colours a closing window restores.
extern uint8_t palTextFore, palTextBack;

// ---- Operations

// Fills the slots for the kit's video mode: mode 7 (monochrome) maps every
// colour to black, light grey or bright white.
void SetPalette();

}  // namespace console
