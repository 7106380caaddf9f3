// Text attributes as terminal colours and video attributes.
#include "host/common/terminal_style.h"

namespace host {

namespace {

constexpr uint8_t Intensity = 0x08, Blink = 0x80;
// CGA colour order (blue, green, red bits) to curses order (red, green,
// blue bits).
constexpr int CursesColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Mode 7: foreground 1 underlines, 70h is reverse, 00h and 08h show nothing.
CellStyle MonochromeStyle(uint8_t attribute) {
  CellStyle style;
  const uint8_t colours = attribute & 0x77;
  style.reverse = colours == 0x70;
  style.invisible = colours == 0x00;
  style.underline = (attribute & 0x07) == 0x01 && !style.reverse;
  style.bold = (attribute & Intensity) && !style.invisible;
  return style;
}

}  // namespace

Palette PaletteOf(int colours) {
  if (colours >= 16) return Palette::Sixteen;
  if (colours >= 8) return Palette::EightWithBold;
  return Palette::Monochrome;
}

CellStyle StyleOf(uint8_t attribute, Palette palette, bool monochromeMode) {
  if (monochromeMode || palette == Palette::Monochrome) {
    CellStyle style = MonochromeStyle(attribute);
    style.blink = attribute & Blink;
    return style;
  }
  CellStyle style;
  style.foreground = CursesColour[attribute & 7];
  style.background = CursesColour[attribute >> 4 & 7];
  if (attribute & Intensity) {
    if (palette == Palette::Sixteen)
      style.foreground += 8;
    else
      style.bold = true;
  }
  style.blink = attribute & Blink;
  return style;
}

}  // namespace host
