// Keys as curses reads them from the terminal (terminfo key codes and
// wide characters), turned into the key words a PC keyboard gives (scan code
// high, character low), Ctrl-Break and mouse clicks.
#pragma once

#include <cstdint>

#include "vpc/key_script.h"

namespace host {

// What one read of the terminal gave: a curses key code (function keys,
// arrows, the mouse, a resize) or a character.
struct TerminalInput {
  bool isKeyCode = false;
  uint32_t value = 0;  // the key code, or the character's code point
};

// The keystroke of input; false when it is none the program can be given
// (an unknown key, a character code page 437 lacks, a resize). The mouse is
// the caller's: KEY_MOUSE gives false.
bool KeyOfInput(const TerminalInput &input, vpc::ScriptItem &item);

// The key of input typed with Alt, which terminals send as Esc at once
// followed by the key: a letter gives its scan code with character 0, as
// the PC keyboard gives Alt and a letter; false for anything else.
bool AltKeyOfInput(const TerminalInput &input, vpc::ScriptItem &item);

}  // namespace host
