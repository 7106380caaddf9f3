/*
 * Draws filled blocks, framed boxes and shadows on the text screen. Blocks and frames go out as
 * one-row strings through the kit's positioned writes, while shadows poke video memory cell by
 * cell, so a visible mouse pointer is hidden around them.
 */
#include "console/boxes.h"

#include "console/palette.h"
#include "console/screen_write.h"
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "kit/kit.h"
#include "runtime/bstring.h"

namespace console {

namespace {

constexpr uint8_t ScreenColumns = pc::video::Columns;
constexpr uint16_t ScreenBytes = pc::video::PageBytes,
                   RowBytes = pc::video::RowBytes;
constexpr char Horizontal = char(0xC4), Vertical = char(0xB3),
               TopLeft = char(0xDA), TopRight = char(0xBF),
               BottomLeft = char(0xC0), BottomRight = char(0xD9);
constexpr uint8_t LightShade = 0xB0;

// A line of count copies of ch (at most 80).
void Repeat(runtime::BString &line, char ch, uint8_t count) {
  if (count > ScreenColumns) count = ScreenColumns;
  line.length = count;
  for (uint8_t i = 0; i < count; ++i) line.text[i] = ch;
  line.text[count] = 0;
}

void PutChar(uint8_t x, uint8_t y, char ch, uint8_t attribute) {
  kit::WriteAt(x, y, &ch, 1, attribute);
}

// The cell of column x, row y as the screen's layout puts it; a column past
// the row's end is a cell of the next row. Cells past the page are skipped.
void ShadeCell(uint8_t x, uint8_t y, uint8_t colour) {
  // A cell is two bytes, character then attribute. Column 0 of row 2 would give 158, the last cell
  // of row 1, so the page limit alone cannot reject it.
  const uint16_t offset = uint16_t((y - 1) * RowBytes + (x - 1) * 2);
  if (x == 0 || y == 0 || offset >= ScreenBytes) return;
  // Colours up to 7 change only the attribute, so the text beneath stays readable; higher ones
  // replace the character with a shade.
  if (colour <= 7) {
    machine::PokeByte(kit::VideoSegment, uint16_t(offset + 1),
                      Attribute(palLightGray, colour));
  } else {
    machine::PokeByte(kit::VideoSegment, offset, LightShade);
    machine::PokeByte(kit::VideoSegment, uint16_t(offset + 1),
                      Attribute(colour & 0x0F, palBlack));
  }
}

}  // namespace

void FillBlock(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, char ch,
               uint8_t fg, uint8_t bg) {
  runtime::BString line;
  Repeat(line, ch, uint8_t(x2 - x1 + 1));
  // The int counter lets the loop end when y2 is 255, where a uint8_t would wrap to 0.
  for (int y = y1; y <= y2; ++y)
    kit::WriteAt(x1, uint8_t(y), line.text, line.length, Attribute(fg, bg));
}

void DrawBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg,
             uint8_t bg) {
  SetColours(fg, bg);
  FillBlock(x1, y1, x2, y2, ' ', fg, bg);
  const uint8_t attribute = Attribute(fg, bg);
  // The frame sits one column inside the fill: x1 = 10, x2 = 20 puts the sides at 11 and 19. The
  // horizontal line covers 11 to 18, and the corners, written last, replace its first cell and add
  // column 19.
  const int left = x1 + 1, right = x2 - 1;
  if (left <= x2 - 2) {
    runtime::BString line;
    Repeat(line, Horizontal, uint8_t(x2 - 2 - left + 1));
    kit::WriteAt(uint8_t(left), y1, line.text, line.length, attribute);
    kit::WriteAt(uint8_t(left), y2, line.text, line.length, attribute);
  }
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    PutChar(uint8_t(left), uint8_t(y), Vertical, attribute);
    PutChar(uint8_t(right), uint8_t(y), Vertical, attribute);
  }
  PutChar(uint8_t(left), y1, TopLeft, attribute);
  PutChar(uint8_t(right), y1, TopRight, attribute);
  PutChar(uint8_t(left), y2, BottomLeft, attribute);
  PutChar(uint8_t(right), y2, BottomRight, attribute);
}

void DrawShadow(uint8_t colour, uint8_t x1, uint8_t y1, uint8_t x2,
                uint8_t y2) {
  const bool hidden = kit::MouseInstalled && kit::MouseCursorShown;
  if (hidden) kit::MouseHide();
  // The shadow stands off the box: for columns 10 to 20 and rows 5 to 8, this strip is row 10,
  // columns 11 to 24, and the side is columns 23 and 24, rows 5 to 9.
  for (int x = x1 + 1; x <= x2 + 4; ++x)
    ShadeCell(uint8_t(x), uint8_t(y2 + 2), colour);
  for (int y = y1; y <= y2 + 1; ++y) {
    ShadeCell(uint8_t(x2 + 3), uint8_t(y), colour);
    ShadeCell(uint8_t(x2 + 4), uint8_t(y), colour);
  }
  if (hidden) kit::MouseShow();
}

}  // namespace console
