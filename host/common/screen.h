// The virtual PC's text screen as the front end shows it: the 80 x 25 cells
// of the active page, the cursor, and its characters as Unicode.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "disk/machine/pc_facts.h"

namespace host {

constexpr int Columns = pc::video::Columns, Rows = pc::video::Rows;

struct Screen {
  std::array<uint16_t, Columns * Rows> cells{};  // attribute high
  bool monochrome = false;                       // mode 7
  uint8_t cursorColumn = 0, cursorRow = 0;       // 0-based
  bool cursorVisible = true;
  // The program has loaded its own glyphs for 80h-9Ah: the Hebrew letters
  // of code page 862, which then stand there for code page 437's.
  bool hebrewLetters = false;
};

// The current machine's screen, from its video memory and firmware data.
Screen ReadScreen();
// A word of the current machine's firmware data area (pc::bda).
uint16_t FirmwareWord(uint16_t offset);

// The Unicode character of character c as screen shows it: code page 437
// (00h as a blank), or a Hebrew letter for 80h-9Ah once they are loaded.
char16_t CellCharacter(const Screen &screen, uint8_t c);
// Appends CellCharacter as UTF-8.
void AppendCell(std::string &out, const Screen &screen, uint8_t c);
// The code page 437 character of a Unicode code point, or 0 for none.
uint8_t Cp437Of(uint32_t codePoint);

// Row (0-based) as UTF-8, trailing blanks removed.
std::string RowText(const Screen &screen, int row);
// The 25 rows, each ended by '\n'.
std::string ScreenText(const Screen &screen);

}  // namespace host
