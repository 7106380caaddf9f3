// Terminal key decoding: control characters, CSI and SS3 sequences (xterm,
// VT220 and the Linux console), UTF-8 characters of code page 437.
#include "host/terminal_keys.h"

#include <cstdint>

#include "host/screen.h"

namespace host {

namespace {

constexpr char kEsc = 0x1B;
constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00,
                   kRight = 0x4D00, kHome = 0x4700, kEnd = 0x4F00,
                   kPgUp = 0x4900, kPgDn = 0x5100, kIns = 0x5200, kDel = 0x5300,
                   kEnter = 0x1C0D;

vpc::ScriptItem Key(uint16_t word) {
  vpc::ScriptItem item;
  item.key = word;
  return item;
}

// F1-F10 (n 1-10) with the xterm modifier parameter (2 Shift, 3 Alt, 5
// Ctrl); F11 and F12 plain.
uint16_t FunctionKey(int n, int modifier) {
  if (n == 11) return 0x8500;
  if (n == 12) return 0x8600;
  const int bits = modifier > 1 ? modifier - 1 : 0;
  int first = 0x3B;  // F1
  if (bits & 4)
    first = 0x5E;  // Ctrl-F1
  else if (bits & 2)
    first = 0x68;  // Alt-F1
  else if (bits & 1)
    first = 0x54;  // Shift-F1
  return uint16_t((first + n - 1) << 8);
}

uint16_t LetterKey(char final, int modifier) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'M':
      return kEnter;  // keypad Enter in application mode
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(final - 'P' + 1, modifier);
    default:
      return 0;
  }
}

uint16_t TildeKey(int n, int modifier) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(n - 10, modifier);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(n - 11, modifier);
    case 23:
    case 24:
      return FunctionKey(n - 12, modifier);
    default:
      return 0;
  }
}

// ESC [ params final; returns its length, 0 when cut off.
size_t DecodeCsi(std::string_view s, std::vector<vpc::ScriptItem> &out) {
  if (s.size() >= 3 && s[2] == '[') {  // Linux console F1-F5: ESC [ [ A-E
    if (s.size() < 4) return 0;
    if (s[3] >= 'A' && s[3] <= 'E')
      out.push_back(Key(FunctionKey(s[3] - 'A' + 1, 1)));
    return 4;
  }
  int params[2] = {0, 0};  // the key number and the modifier
  size_t index = 0;
  for (size_t i = 2; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (index < 2 && params[index] < 1000)
        params[index] = params[index] * 10 + (c - '0');
    } else if (c == ';') {
      ++index;
    } else if (c >= 0x40 && c <= 0x7E) {
      const int modifier = params[1] ? params[1] : 1;
      const uint16_t word =
          c == '~' ? TildeKey(params[0], modifier) : LetterKey(c, modifier);
      if (word) out.push_back(Key(word));
      return i + 1;
    } else if (c < 0x20 || c > 0x3F) {
      return i;  // not a sequence after all: drop what came so far
    }
  }
  return 0;
}

// One UTF-8 character at s; its length, 0 when cut off.
size_t DecodeUtf8(std::string_view s, std::vector<vpc::ScriptItem> &out) {
  const auto lead = uint8_t(s[0]);
  const size_t length = lead >= 0xF0   ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1;
  if (s.size() < length) return 0;
  uint32_t cp = length == 1 ? 0 : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) cp = cp << 6 | (uint8_t(s[i]) & 0x3F);
  const uint8_t c = Cp437Of(cp);
  if (c) out.push_back(Key(c));  // scan code 0, as Alt and the keypad give
  return length;
}

vpc::ScriptItem ControlKey(uint8_t c) {
  switch (c) {
    case '\r':
    case '\n':
      return Key(kEnter);
    case '\t':
      return Key(0x0F09);
    case 0x7F:
    case 0x08:
      return Key(0x0E08);
    case 0x1B:
      return Key(0x011B);
    case 0x03: {
      vpc::ScriptItem item;
      item.kind = vpc::ScriptItem::Kind::CtrlBreak;
      return item;
    }
    default:
      return Key(uint16_t((vpc::KeyWordOf(char('a' + c - 1)) & 0xFF00) | c));
  }
}

}  // namespace

size_t DecodeKeys(std::string_view bytes, bool final,
                  std::vector<vpc::ScriptItem> &out) {
  size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    const auto c = uint8_t(rest[0]);
    size_t used = 1;
    if (c == uint8_t(kEsc) && rest.size() >= 2 &&
        (rest[1] == '[' || rest[1] == 'O')) {
      if (rest[1] == '[') {
        used = DecodeCsi(rest, out);
      } else if (rest.size() >= 3) {
        const uint16_t word = LetterKey(rest[2], 1);
        if (word) out.push_back(Key(word));
        used = 3;
      } else {
        used = 0;
      }
      if (used == 0 && final) {  // cut off for good: drop it
        return bytes.size();
      }
    } else if (c == uint8_t(kEsc) && rest.size() == 1 && !final) {
      used = 0;  // maybe the start of a sequence
    } else if (c >= 0x80) {
      used = DecodeUtf8(rest, out);
      if (used == 0 && final) return bytes.size();
    } else if (c < 0x20 || c == 0x7F) {
      if (c != 0) out.push_back(ControlKey(c));
    } else {
      out.push_back(Key(vpc::KeyWordOf(char(c))));
    }
    if (used == 0) break;
    i += used;
  }
  return i;
}

}  // namespace host
