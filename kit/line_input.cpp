// Line input with echo in the text window, read as DOS's buffered input
// reads a line: up to 127 characters, wrapping at the window's right edge.
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace kit {

namespace {

// DOS's buffer of 128 bytes, less the carriage return that ends it.
constexpr uint8_t MaxLength = 127;

// Blanks the last character echoed. Console output wraps after the right
// edge, so a character there left the cursor at the left edge of the next
// row: the blank goes straight into video memory and the cursor back up.
void EraseLast() {
  if (CursorColumn > WindowLeft - 1) {
    WriteText("\b \b");
    return;
  }
  if (CursorRow < WindowTop) return;  // the row above scrolled away
  WriteAt(WindowRight, CursorRow, " ", 1, CurrentAttr);
  GotoXY(uint8_t(WindowRight - WindowLeft + 1),
         uint8_t(CursorRow - WindowTop + 1));
}

}  // namespace

void ReadLine(runtime::BString &line) {
  runtime::Assign(line, "");
  for (;;) {
    const char c = ReadKey();
    if (c == 0) {
      ReadKey();  // the scan code of an extended key: ignored
    } else if (c == Enter) {
      WriteLine();
      return;
    } else if (c == Backspace) {
      if (line.length == 0) continue;
      runtime::Truncate(line, uint8_t(line.length - 1));
      EraseLast();
    } else if (uint8_t(c) < 0x20) {
      continue;  // other control characters
    } else if (line.length < MaxLength) {
      runtime::AppendChar(line, c);
      WriteChar(c);
    } else {
      WriteChar(Bell);  // the line is full, as DOS answers it
    }
  }
}

}  // namespace kit
