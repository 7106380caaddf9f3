// Console output in the text window: characters in CurrentAttr, line breaks
// and scrolling, clearing, the window and the cursor, the text colours.
#include "disk/machine/machine.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace kit {

namespace {

// The window's edges, 0-based screen coordinates.
uint8_t Left() {
  return uint8_t(WindowLeft - 1);
}
uint8_t Top() {
  return uint8_t(WindowTop - 1);
}
uint8_t Right() {
  return uint8_t(WindowRight - 1);
}
uint8_t Bottom() {
  return uint8_t(WindowBottom - 1);
}

uint16_t Cell(char c) {
  return uint16_t(CurrentAttr << 8 | uint8_t(c));
}

// Blanks count cells of one row from column on, in CurrentAttr. The whole
// row's worth is filled: a loop of fixed length compiles to a few wide
// stores, where one of count stores is one store per cell.
void ClearCells(uint8_t column, uint8_t row, uint8_t count) {
  uint16_t cells[ScreenColumns];
  const uint16_t blank = Cell(' ');
  for (uint16_t &cell : cells) cell = blank;
  machine::CopyToFar(VideoSegment, CellOffset(column, row), cells,
                     uint16_t(count * 2));
}

// Moves the window's rows up by one and blanks its bottom row.
void ScrollUp() {
  const uint16_t bytes = uint16_t((Right() - Left() + 1) * 2);
  for (uint8_t row = Top(); row < Bottom(); ++row)
    machine::CopyFar(VideoSegment, CellOffset(Left(), row), VideoSegment,
                     CellOffset(Left(), uint8_t(row + 1)), bytes);
  ClearCells(Left(), Bottom(), uint8_t(Right() - Left() + 1));
}

void NextLine() {
  if (CursorRow < Bottom())
    ++CursorRow;
  else
    ScrollUp();
}

// One character without moving the hardware cursor.
void PutChar(char c) {
  switch (c) {
    case CarriageReturn:
      CursorColumn = Left();
      return;
    case LineFeed:
      NextLine();
      return;
    case Backspace:
      if (CursorColumn > Left()) --CursorColumn;
      return;
    case Bell:
      machine::VideoTeletype(uint8_t(Bell), 0);
      return;
    default:
      break;
  }
  machine::PokeWord(VideoSegment, CellOffset(CursorColumn, CursorRow), Cell(c));
  if (CursorColumn < Right()) {
    ++CursorColumn;
    return;
  }
  CursorColumn = Left();
  NextLine();
}

// Tests the common case, a character above every control one, first.
bool MovesOnly(char c) {
  return uint8_t(c) <= uint8_t(CarriageReturn) &&
         (c == CarriageReturn || c == LineFeed || c == Backspace || c == Bell);
}

// Eight characters at a time, as long as none is below 14: those include
// every control character, so the test lets no control character through,
// and a group with one goes character by character.
bool AllAbove13(uint64_t eight) {
  constexpr uint64_t ones = 0x0101010101010101ULL;
  return ((eight - 14 * ones) & ~eight & 0x80 * ones) == 0;
}

// Copies the characters of text before the first control character, at
// most limit of them, to chars; returns how many.
uint8_t TakePlain(const char *text, uint8_t limit, char *chars) {
  uint8_t n = 0;
  for (uint64_t eight; n + 8 <= limit; n = uint8_t(n + 8)) {
    __builtin_memcpy(&eight, text + n, 8);
    if (!AllAbove13(eight)) break;
    __builtin_memcpy(chars + n, &eight, 8);
  }
  for (; n < limit && !MovesOnly(text[n]); ++n) chars[n] = text[n];
  return n;
}

// Writes the characters of text up to its end, a control character or the
// window's right edge as cells of one row in one copy to video memory, and
// moves the cursor as PutChar would; returns how many it wrote (at least
// one, *text being a character to write).
uint16_t PutRun(const char *text, uint16_t count) {
  const uint8_t room =
      CursorColumn < Right() ? uint8_t(Right() - CursorColumn + 1) : 1;
  const uint8_t limit = count < room ? uint8_t(count) : room;
  char chars[ScreenColumns] = {};
  const uint8_t n = TakePlain(text, limit, chars);
  // Cells for the whole row at once, as in ClearCells; those past n are
  // made from zeros and never copied.
  const uint16_t attr = uint16_t(CurrentAttr << 8);
  uint16_t cells[ScreenColumns];
  for (uint8_t i = 0; i < ScreenColumns; ++i)
    cells[i] = uint16_t(attr | uint8_t(chars[i]));
  machine::CopyToFar(VideoSegment, CellOffset(CursorColumn, CursorRow), cells,
                     uint16_t(n * 2));
  if (n < room) {
    CursorColumn = uint8_t(CursorColumn + n);
    return n;
  }
  CursorColumn = Left();
  NextLine();
  return n;
}

void PutChars(const char *text, uint16_t count) {
  while (count) {
    uint16_t done = 1;
    if (MovesOnly(*text))
      PutChar(*text);
    else
      done = PutRun(text, count);
    text += done;
    count = uint16_t(count - done);
  }
}

uint16_t Length(const char *text) {
  uint16_t n = 0;
  while (text[n]) ++n;
  return n;
}

void PutText(const char *text) {
  PutChars(text, Length(text));
}

bool InsideWindow(uint8_t column, uint8_t row) {
  return column >= 1 && row >= 1 && column <= WindowRight - WindowLeft + 1 &&
         row <= WindowBottom - WindowTop + 1;
}

}  // namespace

void WriteChar(char c) {
  PutChar(c);
  SyncCursor();
}

void WriteText(const char *text) {
  PutText(text);
  SyncCursor();
}

void WriteString(const runtime::BString &text) {
  PutChars(text.text, text.length);
  SyncCursor();
}

void WriteNumber(uint32_t value) {
  char digits[11];
  runtime::FormatUnsigned(digits, value);
  WriteText(digits);
}

void WriteLine() {
  WriteText("\r\n");
}

void WriteLine(const char *text) {
  PutText(text);
  PutText("\r\n");
  SyncCursor();
}

void ClearWindow() {
  for (uint8_t row = Top(); row <= Bottom(); ++row)
    ClearCells(Left(), row, uint8_t(Right() - Left() + 1));
  CursorColumn = Left();
  CursorRow = Top();
  SyncCursor();
}

void ClearToEol() {
  ClearCells(CursorColumn, CursorRow, uint8_t(Right() - CursorColumn + 1));
}

void SetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (left < 1 || top < 1 || left > right || top > bottom ||
      right > ScreenColumns || bottom > ScreenRowsMinusOne + 1)
    return;
  WindowLeft = left;
  WindowTop = top;
  WindowRight = right;
  WindowBottom = bottom;
  CursorColumn = Left();
  CursorRow = Top();
  SyncCursor();
}

// Positions outside the window are ignored.
void GotoXY(uint8_t column, uint8_t row) {
  if (!InsideWindow(column, row)) return;
  CursorColumn = uint8_t(Left() + column - 1);
  CursorRow = uint8_t(Top() + row - 1);
  SyncCursor();
}

uint8_t WhereX() {
  return uint8_t(CursorColumn - Left() + 1);
}
uint8_t WhereY() {
  return uint8_t(CursorRow - Top() + 1);
}

// Colours 16 and up stand for their low four bits with blink.
void SetForeground(uint8_t colour) {
  if (colour & 0xF0) colour = uint8_t((colour & 0x0F) | 0x80);
  CurrentAttr = uint8_t((CurrentAttr & 0x70) | colour);
}

void SetBackground(uint8_t colour) {
  CurrentAttr = uint8_t((CurrentAttr & 0x8F) | ((colour & 0x07) << 4));
}

}  // namespace kit
