// Line input with echo in the text window.
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace kit {

namespace {

constexpr uint8_t MaxLength = 255;

// The characters that fit between the cursor and the window's right edge,
// the last column left for the cursor, so that Backspace never has to cross
// a line.
uint8_t RoomOnLine() {
  const uint8_t room = uint8_t(WindowRight - 1 - CursorColumn);
  return room < MaxLength ? room : MaxLength;
}

}  // namespace

void ReadLine(runtime::BString &line) {
  runtime::Assign(line, "");
  const uint8_t room = RoomOnLine();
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
      WriteText("\b \b");
    } else if (uint8_t(c) >= 0x20 && line.length < room) {
      runtime::AppendChar(line, c);
      WriteChar(c);
    }
  }
}

}  // namespace kit
