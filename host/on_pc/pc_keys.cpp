/*
 * Translates BIOS key words for the two ways of typing on a PC: as a chord of scan codes or as
 * terminal bytes. The low byte, the character, tells which modifier the key needs, and the high
 * byte is the key itself, on a US keyboard.
 */
#include "host/on_pc/pc_keys.h"

#include <cstring>

namespace onpc {

namespace {

constexpr uint8_t LeftShift = 0x2A, Control = 0x1D, Alt = 0x38;
constexpr uint8_t EscScan = 0x01, BackspaceScan = 0x0E, TabScan = 0x0F,
                  EnterScan = 0x1C, F1Scan = 0x3B, F10Scan = 0x44;

// Zero is tested first because strchr would find it as the string's end.
bool Shifted(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c && strchr("~!@#$%^&*()_+{}|:\"<>?", c));
}

// Alt and a letter: the letter's scan code with character 0.
bool AltLetter(uint8_t scan) {
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
         (scan >= 0x2C && scan <= 0x32);
}

}  // namespace

std::vector<uint8_t> ScanCodesOf(uint16_t keyWord) {
  const uint8_t scan = uint8_t(keyWord >> 8), c = uint8_t(keyWord);
  const bool plainControl = scan == EscScan || scan == BackspaceScan ||
                            scan == TabScan || scan == EnterScan;
  if (Shifted(c)) return {LeftShift, scan};
  // Ctrl-A, 1E01h, gives 1Dh 1Eh. Tab, 0F09h, has a control character of its own and goes out as
  // 0Fh alone.
  if (c >= 1 && c <= 26 && !plainControl) return {Control, scan};
  if (c == 0 && AltLetter(scan)) return {Alt, scan};
  return {scan};
}

std::string TerminalBytesOf(uint16_t keyWord) {
  static const char *const functionKeys[] = {
      "\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
      "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  const uint8_t scan = uint8_t(keyWord >> 8), c = uint8_t(keyWord);
  if (scan >= F1Scan && scan <= F10Scan && c == 0)
    return functionKeys[scan - F1Scan];
  switch (scan) {
    // Character 0 is the cursor key; with a character it is the keypad's digit, sent as it is.
    case 0x48:
      return c ? std::string(1, char(c)) : "\x1b[A";
    case 0x50:
      return c ? std::string(1, char(c)) : "\x1b[B";
    case 0x4D:
      return c ? std::string(1, char(c)) : "\x1b[C";
    case 0x4B:
      return c ? std::string(1, char(c)) : "\x1b[D";
    case EnterScan:
      return "\r";
    case BackspaceScan:
      return "\x7f";
  }
  if (c == 0) return {};
  return std::string(1, char(c));
}

}  // namespace onpc
