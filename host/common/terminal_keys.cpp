// Terminal keys by their terminfo names, to PC key words.
#include "host/common/terminal_keys.h"

#include <curses.h>

#include "disk/machine/pc_facts.h"
#include "host/common/screen.h"

namespace host {

namespace {

namespace key = pc::key;

// terminfo numbers the shifted and controlled function keys on from F13,
// twelve at a time, as xterm sends them: F13-F24 Shift, F25-F36 Ctrl,
// F49-F60 Alt.
constexpr int FunctionKeys = 12;

vpc::ScriptItem Key(uint16_t word) {
  vpc::ScriptItem item;
  item.key = word;
  return item;
}

// F1 to F12 from the scan code of F1 of that shift state; F11 and F12 have
// theirs apart from F1-F10, and only unshifted.
uint16_t FunctionKey(int n) {
  const int group = (n - 1) / FunctionKeys, f = (n - 1) % FunctionKeys + 1;
  if (f > 10) return group == 0 ? (f == 11 ? key::F11 : key::F12) : 0;
  switch (group) {
    case 0:
      return key::Function(f);
    case 1:
      return uint16_t(key::ShiftF1 + ((f - 1) << 8));
    case 2:
      return uint16_t(key::CtrlF1 + ((f - 1) << 8));
    case 4:
      return uint16_t(key::AltF1 + ((f - 1) << 8));
    default:
      return 0;
  }
}

uint16_t KeyCodeWord(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(60)) return FunctionKey(code - KEY_F0);
  switch (code) {
    case KEY_UP:
      return key::Up;
    case KEY_DOWN:
      return key::Down;
    case KEY_LEFT:
      return key::Left;
    case KEY_RIGHT:
      return key::Right;
    case KEY_HOME:
    case KEY_A1:
      return key::Home;
    case KEY_END:
    case KEY_C1:
      return key::End;
    case KEY_PPAGE:
    case KEY_A3:
      return key::PgUp;
    case KEY_NPAGE:
    case KEY_C3:
      return key::PgDn;
    case KEY_IC:
      return key::Ins;
    case KEY_DC:
      return key::Del;
    case KEY_BACKSPACE:
      return key::Backspace;
    case KEY_ENTER:
      return key::Enter;
    case KEY_BTAB:
      return uint16_t(key::Tab & 0xFF00);  // Shift-Tab: character 0
    default:
      return 0;
  }
}

// Control characters as the PC keyboard gives them: Enter, Tab,
// Backspace, Esc by their keys, Ctrl-letters with the letter's scan code;
// Ctrl-C is Ctrl-Break (the terminal is raw, so it never raises SIGINT).
bool ControlKey(uint8_t c, vpc::ScriptItem &item) {
  switch (c) {
    case '\r':
    case '\n':
      item = Key(key::Enter);
      return true;
    case '\t':
      item = Key(key::Tab);
      return true;
    case 0x08:
    case 0x7F:
      item = Key(key::Backspace);
      return true;
    case 0x1B:
      item = Key(key::Esc);
      return true;
    case 0x03:
      item = {};
      item.kind = vpc::ScriptItem::Kind::CtrlBreak;
      return true;
    case 0x00:
      return false;
    default: {
      const uint16_t letter = vpc::KeyWordOf(char('a' + c - 1));
      item = Key(uint16_t((letter & 0xFF00) | c));
      return true;
    }
  }
}

}  // namespace

bool KeyOfInput(const TerminalInput &input, vpc::ScriptItem &item) {
  if (input.isKeyCode) {
    const uint16_t word = KeyCodeWord(int(input.value));
    if (word) item = Key(word);
    return word != 0;
  }
  if (input.value < 0x20 || input.value == 0x7F)
    return ControlKey(uint8_t(input.value), item);
  if (input.value < 0x80) {
    item = Key(vpc::KeyWordOf(char(input.value)));
    return item.key != 0;
  }
  // Scan code 0, as Alt with the keypad digits gives such characters.
  const uint8_t c = Cp437Of(input.value);
  if (c) item = Key(c);
  return c != 0;
}

bool AltKeyOfInput(const TerminalInput &input, vpc::ScriptItem &item) {
  const uint32_t c = input.value | 0x20;  // the letter in lower case
  if (input.isKeyCode || c < 'a' || c > 'z') return false;
  item = Key(uint16_t(vpc::KeyWordOf(char(c)) & 0xFF00));
  return true;
}

}  // namespace host
