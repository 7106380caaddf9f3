// The look of a text attribute on the terminal: the 16 text colours as the
// terminal offers them (16 colours, 8 with bold for the bright ones, or
// none), and the monochrome adapter's underline, bright and reverse.
#pragma once

#include <cstdint>

namespace host {

enum class Palette : uint8_t { Sixteen, EightWithBold, Monochrome };

struct CellStyle {
  int foreground = -1, background = -1;  // curses colour numbers; -1: none
  bool bold = false, underline = false, reverse = false, blink = false,
       invisible = false;
};

// The palette of a terminal that offers colours colours (curses COLORS).
Palette PaletteOf(int colours);

// The style of attribute (foreground + 16 x background; bit 7 blink) on
// palette; monochromeMode: the program runs in mode 7, whose attributes
// mean underline, bright and reverse whatever the terminal offers.
CellStyle StyleOf(uint8_t attribute, Palette palette, bool monochromeMode);

}  // namespace host
