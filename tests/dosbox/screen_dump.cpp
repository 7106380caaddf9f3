// SCRDUMP: a test tool that saves the text screen the previous program left:
// C:\SCREEN.BIN (B800:0000, 4000 bytes of character and attribute),
// C:\SCREEN.TXT (the characters, 25 lines, trailing blanks removed, CR LF)
// and C:\CURSOR.TXT (cursor row and column, 0-based, decimal).
// Exit code 0, or 1 when a file cannot be written.
#include "disk/machine/machine.h"
#include "disk/machine/program_main.h"

namespace {

constexpr uint16_t ScreenBytes = 4000;

// DOS create (3Ch), write (40h), close (3Eh) for this tool only. Returns
// whether all count bytes were written.
bool WriteFile(const char *name, const void *data, uint16_t count) {
  uint16_t ax = 0x3C00;
  uint16_t cx = 0;
  bool carry;
  asm volatile("int $0x21"
               : "+a"(ax), "+c"(cx), "=@ccc"(carry)
               : "d"(name)
               : "memory");
  if (carry) return false;
  uint16_t handle = ax;
  ax = 0x4000;
  cx = count;
  asm volatile("int $0x21"
               : "+a"(ax), "+c"(cx), "=@ccc"(carry)
               : "b"(handle), "d"(data)
               : "memory");
  bool written = !carry && ax == count;
  ax = 0x3E00;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "b"(handle) : "memory");
  return written && !carry;
}

uint8_t screen[ScreenBytes];
char text[25 * 82];

uint16_t Decimal(char *out, uint8_t value) {
  uint16_t n = 0;
  if (value >= 100) out[n++] = static_cast<char>('0' + value / 100);
  if (value >= 10) out[n++] = static_cast<char>('0' + value / 10 % 10);
  out[n++] = static_cast<char>('0' + value % 10);
  return n;
}

}  // namespace

void ProgramMain() {
  machine::CopyFromFar(screen, 0xB800, 0, ScreenBytes);
  uint16_t n = 0;
  for (uint16_t row = 0; row < 25; ++row) {
    uint16_t end = 80;
    const uint8_t *cells = screen + row * 160;
    while (end > 0 &&
           (cells[(end - 1) * 2] == ' ' || cells[(end - 1) * 2] == 0))
      --end;
    for (uint16_t col = 0; col < end; ++col) {
      uint8_t c = cells[col * 2];
      text[n++] = static_cast<char>(c == 0 ? ' ' : c);
    }
    text[n++] = '\r';
    text[n++] = '\n';
  }
  machine::CursorRegs cursor = machine::VideoGetCursor(0);
  char position[12];
  uint16_t p = Decimal(position, cursor.dh);
  position[p++] = ' ';
  p = static_cast<uint16_t>(p + Decimal(position + p, cursor.dl));
  position[p++] = '\r';
  position[p++] = '\n';
  bool ok = WriteFile("C:\\SCREEN.BIN", screen, ScreenBytes) &&
            WriteFile("C:\\SCREEN.TXT", text, n) &&
            WriteFile("C:\\CURSOR.TXT", position, p);
  machine::DosExit(ok ? 0 : 1);
}
