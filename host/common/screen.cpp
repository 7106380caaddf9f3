// Reading the text screen and code page 437.
#include "host/common/screen.h"

#include "vpc/cp437.h"
#include "vpc/vpc.h"

namespace host {

namespace {

// 27 codes, mapped in order: 80h becomes U+05D0 and 9Ah becomes U+05EA.
constexpr uint8_t FirstHebrew = 0x80, LastHebrew = 0x9A;
constexpr char16_t Alef = 0x05D0;  // code page 862 keeps Unicode's order

// True when loads into character block 0 have covered every Hebrew code.
bool HebrewLettersLoaded() {
  // The letters may arrive in several loads, so coverage is gathered over all of them, and a
  // single code left out keeps code page 437 in use.
  bool covered[LastHebrew - FirstHebrew + 1] = {};
  for (const vpc::GlyphLoad &load : vpc::LoadedGlyphs()) {
    if (load.block != 0) continue;
    for (uint32_t c = load.firstCode; c < uint32_t(load.firstCode) + load.count;
         ++c)
      if (c >= FirstHebrew && c <= LastHebrew) covered[c - FirstHebrew] = true;
  }
  for (bool c : covered)
    if (!c) return false;
  return true;
}

uint8_t FirmwareByte(uint16_t offset) {
  return vpc::AddressSpace()[pc::Linear(pc::bda::Segment, offset)];
}

}  // namespace

uint16_t FirmwareWord(uint16_t offset) {
  // Words are stored low byte first.
  return uint16_t(FirmwareByte(offset) | FirmwareByte(uint16_t(offset + 1))
                                             << 8);
}

char16_t CellCharacter(const Screen &screen, uint8_t c) {
  if (screen.hebrewLetters && c >= FirstHebrew && c <= LastHebrew)
    return char16_t(Alef + (c - FirstHebrew));
  return vpc::Cp437ToUnicode(c);
}

void AppendCell(std::string &out, const Screen &screen, uint8_t c) {
  vpc::AppendUnicode(out, CellCharacter(screen, c));
}

uint8_t Cp437Of(uint32_t codePoint) {
  return vpc::Cp437FromUnicode(codePoint);
}

Screen ReadScreen() {
  Screen s;
  const uint8_t *mem = vpc::AddressSpace();
  const uint8_t mode = FirmwareByte(pc::bda::VideoMode);
  // The mask keeps the page within the eight cursor positions the firmware data area holds.
  const uint8_t page = FirmwareByte(pc::bda::ActivePage) & 7;
  s.monochrome = mode == pc::video::MonochromeMode;
  const uint32_t base = pc::Linear(pc::video::TextSegment(mode),
                                   FirmwareWord(pc::bda::PageOffset));
  for (int i = 0; i < Columns * Rows; ++i) {
    // Addresses wrap at 1 MiB, so a page offset near the top cannot lead past the 20-bit address
    // space.
    const uint32_t at = (base + uint32_t(i) * 2) & 0xFFFFF;
    s.cells[size_t(i)] = uint16_t(mem[at] | mem[(at + 1) & 0xFFFFF] << 8);
  }
  // One word per page, column in the low byte and row in the high byte: page 2 has its word 4
  // bytes after the first.
  const uint16_t pos = FirmwareWord(uint16_t(pc::bda::CursorPos + page * 2));
  s.cursorColumn = uint8_t(pos);
  s.cursorRow = uint8_t(pos >> 8);
  // Start line bit 5 set hides the cursor, as on a real adapter.
  const uint16_t shape = FirmwareWord(pc::bda::CursorShape);
  // Bit 13 of the word is bit 5 of the start line in its high byte. A cursor placed outside the
  // grid counts as hidden too, so code drawing a visible cursor can rely on its position.
  s.cursorVisible =
      !(shape & 0x2000) && s.cursorRow < Rows && s.cursorColumn < Columns;
  s.hebrewLetters = HebrewLettersLoaded();
  return s;
}

std::string RowText(const Screen &screen, int row) {
  std::string text;
  // Length in bytes, not columns, up to the last cell that is not blank. A character may take
  // several UTF-8 bytes, and cutting at this length cannot split one.
  size_t kept = 0;
  for (int col = 0; col < Columns; ++col) {
    const uint8_t c = uint8_t(screen.cells[size_t(row * Columns + col)]);
    AppendCell(text, screen, c);
    // 00h, 20h and FFh all look blank in code page 437, so any of them is trimmed at the end of a
    // row, while those between other characters stay.
    if (c != 0x00 && c != 0x20 && c != 0xFF) kept = text.size();
  }
  text.resize(kept);
  return text;
}

std::string ScreenText(const Screen &screen) {
  std::string text;
  // Blank rows still give their '\n', so line n of the text remains row n of the screen.
  for (int row = 0; row < Rows; ++row) text += RowText(screen, row) + "\n";
  return text;
}

}  // namespace host
