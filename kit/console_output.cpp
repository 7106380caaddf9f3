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

// A whole row of blank cells in the attribute of the last clear, filled
// again only when CurrentAttr has changed since: a clear is then one copy
// to video memory, where filling cells one by one costs a few instructions
// a cell in 16-bit code. 0 is never a blank cell, so the first clear fills.
uint16_t BlankRow[ScreenColumns];
uint16_t BlankRowCell;

// Blanks count cells of one row from column on, in CurrentAttr.
void ClearCells(uint8_t column, uint8_t row, uint8_t count) {
  const uint16_t blank = Cell(' ');
  if (blank != BlankRowCell) {
    for (uint16_t &cell : BlankRow) cell = blank;
    BlankRowCell = blank;
  }
  machine::CopyToFar(VideoSegment, CellOffset(column, row), BlankRow,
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

// A machine word of characters: eight on the host, four in 16-bit code
// (its 32-bit registers).
using Word = uintptr_t;
constexpr uint8_t WordChars = sizeof(Word);

// True when no character of the word is below 14: those include every
// control character, so the test lets no control character through.
bool AllAbove13(Word chars) {
  constexpr Word ones = Word(-1) / 0xFF;
  return ((chars - 14 * ones) & ~chars & 0x80 * ones) == 0;
}

// How many characters of text come before the first control character, at
// most limit: a word at a time while none in it is below 14, then one by
// one.
uint8_t PlainLength(const char *text, uint8_t limit) {
  uint8_t n = 0;
  for (Word chars; n + WordChars <= limit; n = uint8_t(n + WordChars)) {
    __builtin_memcpy(&chars, text + n, WordChars);
    if (!AllAbove13(chars)) break;
  }
  while (n < limit && !MovesOnly(text[n])) ++n;
  return n;
}

// Writes the characters of text up to its end, a control character or the
// window's right edge into one row of video memory in one call, and moves
// the cursor as PutChar would; returns how many it wrote (at least one,
// *text being a character to write).
uint16_t PutRun(const char *text, uint16_t count) {
  const uint8_t room =
      CursorColumn < Right() ? uint8_t(Right() - CursorColumn + 1) : 1;
  const uint8_t limit = count < room ? uint8_t(count) : room;
  const uint8_t n = PlainLength(text, limit);
  machine::CopyCharsToFar(VideoSegment, CellOffset(CursorColumn, CursorRow),
                          text, n, CurrentAttr);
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
