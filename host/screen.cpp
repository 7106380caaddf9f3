// Reading the text screen and code page 437.
#include "host/screen.h"

#include <cstring>

#include "vpc/vpc.h"

namespace host {

namespace {

// Indexed by the character byte. 0x00, 0x20 and 0xFF are all blanks, which the reverse lookup and
// the trimming of rows allow for.
const char *const kCp437[256] = {
    " ", "☺", "☻",  "♥", "♦",  "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫",
    "☼", "►", "◄",  "↕", "‼",  "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔",
    "▲", "▼", " ",  "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",",
    "-", ".", "/",  "0", "1",  "2", "3", "4", "5", "6", "7", "8", "9", ":", ";",
    "<", "=", ">",  "?", "@",  "A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
    "K", "L", "M",  "N", "O",  "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y",
    "Z", "[", "\\", "]", "^",  "_", "`", "a", "b", "c", "d", "e", "f", "g", "h",
    "i", "j", "k",  "l", "m",  "n", "o", "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z",  "{", "|",  "}", "~", "⌂", "Ç", "ü", "é", "â", "ä", "à", "å",
    "ç", "ê", "ë",  "è", "ï",  "î", "ì", "Ä", "Å", "É", "æ", "Æ", "ô", "ö", "ò",
    "û", "ù", "ÿ",  "Ö", "Ü",  "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ",
    "Ñ", "ª", "º",  "¿", "⌐",  "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓", "│",
    "┤", "╡", "╢",  "╖", "╕",  "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬",
    "├", "─", "┼",  "╞", "╟",  "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤",
    "╥", "╙", "╘",  "╒", "╓",  "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀", "α",
    "ß", "Γ", "π",  "Σ", "σ",  "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥",  "≤", "⌠",  "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■",
    " "};

// Decodes the one UTF-8 character of text.
uint32_t CodePoint(const char *text) {
  // Unsigned bytes keep the comparisons right where char is signed. Three bytes are the longest
  // form handled, enough for the table: "é" is C3 A9, giving 3 << 6 | 0x29 = 0xE9.
  const auto *s = reinterpret_cast<const uint8_t *>(text);
  if (s[0] < 0x80) return s[0];
  if (s[0] < 0xE0) return uint32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
  return uint32_t(s[0] & 0x0F) << 12 | uint32_t(s[1] & 0x3F) << 6 |
         (s[2] & 0x3F);
}

constexpr uint16_t kBda = 0x400;

uint16_t BdaWord(const uint8_t *mem, uint16_t offset) {
  // Words are stored low byte first.
  return uint16_t(mem[kBda + offset] | mem[kBda + offset + 1] << 8);
}

}  // namespace

const char *Cp437Utf8(uint8_t c) {
  return kCp437[c];
}

// Printable ASCII maps to itself; the rest is searched for in the table, leaving out the blanks at
// 0x00 and 0xFF. A result of 0 means the page has no such character.
uint8_t Cp437Of(uint32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return uint8_t(codePoint);
  for (int c = 1; c < 0xFF; ++c)
    if ((c < 0x20 || c >= 0x7F) && CodePoint(kCp437[c]) == codePoint)
      return uint8_t(c);
  return 0;
}

Screen ReadScreen() {
  Screen s;
  const uint8_t *mem = vpc::AddressSpace();
  const uint8_t mode = mem[kBda + 0x49];
  // The mask keeps the page within 0 to 7, the eight cursor words that start at offset 0x50.
  const uint8_t page = mem[kBda + 0x62] & 7;
  s.monochrome = mode == 7;
  const uint32_t base =
      (s.monochrome ? 0xB0000u : 0xB8000u) + BdaWord(mem, 0x4E);
  for (int i = 0; i < kColumns * kRows; ++i) {
    // Addresses wrap at 1 MiB, so no start offset can lead to a read past that range.
    const uint32_t at = (base + uint32_t(i) * 2) & 0xFFFFF;
    // The low byte is the character, the high byte its attribute.
    s.cells[size_t(i)] = uint16_t(mem[at] | mem[(at + 1) & 0xFFFFF] << 8);
  }
  // One word per page, column in the low byte and row in the high byte: page 1 is read at 0x52.
  const uint16_t pos = BdaWord(mem, uint16_t(0x50 + page * 2));
  s.cursorColumn = uint8_t(pos);
  s.cursorRow = uint8_t(pos >> 8);
  // Start line bit 5 set hides the cursor, as on a real adapter.
  const uint16_t shape = BdaWord(mem, 0x60);
  // The start line is the high byte of the shape word, so its bit 5 is 0x2000. A position outside
  // the screen also counts as hidden.
  s.cursorVisible =
      !(shape & 0x2000) && s.cursorRow < kRows && s.cursorColumn < kColumns;
  return s;
}

std::string RowText(const Screen &screen, int row) {
  std::string text;
  // Counts bytes, not columns, because a character may take up to three. For "A", a blank and "é"
  // followed by blanks it ends at 1 + 1 + 2 = 4, so inner blanks survive and trailing ones go.
  size_t kept = 0;
  for (int col = 0; col < kColumns; ++col) {
    const uint8_t c = uint8_t(screen.cells[size_t(row * kColumns + col)]);
    text += kCp437[c];
    if (c != 0x00 && c != 0x20 && c != 0xFF) kept = text.size();
  }
  text.resize(kept);
  return text;
}

std::string ScreenText(const Screen &screen) {
  std::string text;
  // A blank row still adds its line break, so the line count stays kRows.
  for (int row = 0; row < kRows; ++row) text += RowText(screen, row) + "\n";
  return text;
}

}  // namespace host
