// Key scripts: the keys a scenario types, as text.
//
// A character stands for itself, with the scan code of a US keyboard
// ('n' 316Eh, 'N' 314Eh, '0' 0B30h, ' ' 3920h). Names in braces:
//   {Enter} 1C0Dh  {Esc} 011Bh  {Backspace} 0E08h  {Tab} 0F09h
//   {F1}..{F10} 3B00h..4400h  {Up} {Down} {Left} {Right} {Home} {End}
//   {PgUp} {PgDn} {Ins} {Del}  {Ctrl-A}..{Ctrl-Z}  {Key XXXX} any key word
//   {{ a literal '{'
//   {Ctrl-Break} interrupt 1Bh, as the keyboard interrupt delivers it
//   {Click} a left button press, through the mouse event handler
//   {Wait N} holds the next item back until the program has asked N more
//            times whether a key is waiting (INT 16h 01h); a read that
//            waits (00h) takes it at once.
// Line breaks ('\r', '\n') are ignored, so a script may be wrapped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vpc {

struct ScriptItem {
  enum class Kind : uint8_t { Key, CtrlBreak, Click };
  Kind kind = Kind::Key;
  uint16_t key = 0;        // Kind::Key: scan code high, character low
  uint32_t waitPolls = 0;  // 01h polls to hold the item back
};

struct KeyScript {
  std::vector<ScriptItem> items;
  std::string error;  // empty when the text parsed
};

// Parses text; on an unknown name or a malformed brace, error says which
// and where, and items holds what came before it.
KeyScript ParseKeyScript(std::string_view text);

// The key word a character has on a US keyboard, or 0 for none.
uint16_t KeyWordOf(char c);

}  // namespace vpc
