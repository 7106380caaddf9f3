// The final screen as a picture (--screenshot FILE.png): the 80 x 25 text
// screen drawn as a VGA adapter shows it in mode 3: 9 x 16 cells (the ninth
// column repeats the eighth for the line-drawing characters C0h-DFh, as the
// adapter does), the 16 text colours, bit 7 of the attribute as blink shown
// in its visible phase, the cursor in its shape. The glyphs are the
// program's own 8 x 16 font (vga_font.cpp: console-setup's VGA font, looked
// up by the Unicode of each code page 437 character), so that nothing
// installed is needed; glyphs the program loaded itself take their places.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/common/screen.h"
#include "vpc/vpc.h"

namespace host {

constexpr int CellWidth = 9, CellHeight = 16;
constexpr int PictureWidth = Columns * CellWidth;  // 720
constexpr int PictureHeight = Rows * CellHeight;   // 400
// The console font the built-in one was made from (console-setup's VGA
// font), where it is installed.
constexpr const char *ConsoleFont = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";

// 256 glyphs of 16 rows, one byte a row, bit 7 the leftmost pixel.
struct CodePageFont {
  std::array<std::array<uint8_t, CellHeight>, 256> glyphs{};
};

// The pictures' font, built in: the glyphs LoadConsoleFont picks from
// ConsoleFont.
const CodePageFont &BuiltInFont();

// Reads a PSF1 or PSF2 font of 8 x 16 glyphs, gzip-compressed or not, and
// picks the glyph of every code page 437 character through the font's
// Unicode table (or by position when it has none). Returns an error or empty.
std::string LoadConsoleFont(const std::string &path, CodePageFont &font);

// What the picture is drawn from.
struct ScreenPicture {
  Screen screen;
  // The cursor's first and last scan line in the 16-line cell; none is
  // drawn when the last comes before the first.
  uint8_t cursorStart = 13, cursorEnd = 14;
  std::vector<vpc::GlyphLoad> glyphs;  // the program's own, in order
};
// The current machine's.
ScreenPicture CurrentPicture();

// The standard VGA colours of text attributes 0-15, as RGB.
extern const std::array<std::array<uint8_t, 3>, 16> TextColours;

// The picture as colour numbers 0-15, row by row, PictureWidth a row.
std::vector<uint8_t> DrawScreen(const ScreenPicture &picture,
                                const CodePageFont &font);

// Draws the picture with the built-in font and writes it as a PNG with a
// 16-colour palette. Returns an error message or empty.
std::string WriteScreenshot(const std::string &path,
                            const ScreenPicture &picture);

}  // namespace host
