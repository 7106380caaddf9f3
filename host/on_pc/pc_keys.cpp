/*
 * Turns a key word into what has to be sent to make a PC see that key, either as scan codes to
 * press together or as terminal bytes. Both functions split the word into scan code and character
 * and decide from the pair, since neither half is enough alone. They keep no state, and the
 * modifiers are worked out from the shared keyboard rows.
 */
#include "host/on_pc/pc_keys.h"

#include <cstring>

#include "disk/machine/pc_facts.h"

namespace onpc {

namespace {

using pc::key::ScanOf;

constexpr uint8_t EscScan = ScanOf(pc::key::Esc),
                  BackspaceScan = ScanOf(pc::key::Backspace),
                  TabScan = ScanOf(pc::key::Tab),
                  EnterScan = ScanOf(pc::key::Enter),
                  F1Scan = ScanOf(pc::key::Function(1)),
                  F10Scan = ScanOf(pc::key::Function(10));

// A character typed with Shift on the US keyboard.
bool Shifted(uint8_t c) {
  // The test of c matters: strchr finds the terminating zero, so character 0 would match every row
  // and function keys would get a Shift.
  for (const pc::key::CharacterRow &row : pc::key::CharacterRows)
    if (c && strchr(row.shifted, c)) return true;
  return false;
}

// Alt and a letter: the letter's scan code with character 0.
bool AltLetter(uint8_t scan) {
  for (const pc::key::CharacterRow &row : pc::key::CharacterRows) {
    if (scan < row.firstScan) continue;
    // A row's keys have consecutive scan codes, so the distance from firstScan is the index into
    // plain.
    const size_t at = scan - row.firstScan;
    if (at < strlen(row.plain) && row.plain[at] >= 'a' && row.plain[at] <= 'z')
      return true;
  }
  return false;
}

}  // namespace

std::vector<uint8_t> ScanCodesOf(uint16_t keyWord) {
  const uint8_t scan = ScanOf(keyWord), c = uint8_t(keyWord);
  // These keys have control characters of their own: Enter and Ctrl-M both give 13, and only the
  // scan code tells them apart. Without this, Enter would be sent with Control held.
  const bool plainControl = scan == EscScan || scan == BackspaceScan ||
                            scan == TabScan || scan == EnterScan;
  if (Shifted(c)) return {pc::key::LeftShiftScan, scan};
  if (c >= 1 && c <= 26 && !plainControl) return {pc::key::ControlScan, scan};
  if (c == 0 && AltLetter(scan)) return {pc::key::AltScan, scan};
  return {scan};
}

std::string TerminalBytesOf(uint16_t keyWord) {
  static const char *const functionKeys[] = {
      "\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
      "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  const uint8_t scan = ScanOf(keyWord), c = uint8_t(keyWord);
  // Ten scan codes in a row index the ten strings, F1 at 0.
  if (scan >= F1Scan && scan <= F10Scan && c == 0)
    return functionKeys[scan - F1Scan];
  // An arrow shares its scan code with a keypad digit, so a nonzero character is sent as itself
  // and only character 0 gives the escape sequence.
  switch (scan) {
    case ScanOf(pc::key::Up):
      return c ? std::string(1, char(c)) : "\x1b[A";
    case ScanOf(pc::key::Down):
      return c ? std::string(1, char(c)) : "\x1b[B";
    case ScanOf(pc::key::Right):
      return c ? std::string(1, char(c)) : "\x1b[C";
    case ScanOf(pc::key::Left):
      return c ? std::string(1, char(c)) : "\x1b[D";
    case EnterScan:
      return "\r";
    case BackspaceScan:
      return "\x7f";
  }
  // Without this, a key such as Alt and a letter would send a zero byte.
  if (c == 0) return {};
  return std::string(1, char(c));
}

}  // namespace onpc
