// Key script parsing and the US keyboard's key words.
#include "vpc/key_script.h"

#include <cctype>
#include <cstdlib>

#include "disk/machine/pc_facts.h"

namespace vpc {

namespace {

// A brace name with a fixed key word. The comparison is exact and case-sensitive, so {enter} is
// unknown.
struct NamedKey {
  const char *name;
  uint16_t key;
};

constexpr NamedKey Names[] = {
    {"Enter", pc::key::Enter},
    {"Esc", pc::key::Esc},
    {"Backspace", pc::key::Backspace},
    {"Tab", pc::key::Tab},
    {"Up", pc::key::Up},
    {"Down", pc::key::Down},
    {"Left", pc::key::Left},
    {"Right", pc::key::Right},
    {"Home", pc::key::Home},
    {"End", pc::key::End},
    {"PgUp", pc::key::PgUp},
    {"PgDn", pc::key::PgDn},
    {"Ins", pc::key::Ins},
    {"Del", pc::key::Del},
    {"Space", pc::key::Space},
};

// Accumulates digits from the left, with no sign or prefix accepted. The limit of eight digits
// keeps the result within 32 bits, FFFFFFFFh being the largest in base 16. When a digit fails,
// value is left with the part read so far.
bool ParseNumber(std::string_view text, int base, uint32_t &value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    const int digit = std::isdigit(uint8_t(c))    ? c - '0'
                      : std::isxdigit(uint8_t(c)) ? std::toupper(c) - 'A' + 10
                                                  : 99;
    // The 99 given to other characters exceeds both bases used here; the test also turns away 'A'
    // (10) in a decimal number.
    if (digit >= base) return false;
    value = value * uint32_t(base) + uint32_t(digit);
  }
  return true;
}

// Parses one name (the text between the braces) into item; false when it
// is not known. waitPolls is set for {Wait N} and then item is not an item.
bool ParseName(std::string_view name, ScriptItem &item, bool &isWait) {
  isWait = false;
  for (const NamedKey &n : Names)
    if (name == n.name) {
      item.key = n.key;
      return true;
    }
  uint32_t number = 0;
  // F11 fails the range and falls through to the tests below, none of which accepts it.
  if (name.size() >= 2 && name[0] == 'F' &&
      ParseNumber(name.substr(1), 10, number) && number >= 1 && number <= 10) {
    item.key = pc::key::Function(int(number));
    return true;
  }
  if (name == "Ctrl-Break") {
    item.kind = ScriptItem::Kind::CtrlBreak;
    return true;
  }
  if (name == "Click") {
    item.kind = ScriptItem::Kind::Click;
    return true;
  }
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" &&
      std::isalpha(uint8_t(name[5]))) {
    const char letter = char(std::tolower(uint8_t(name[5])));
    // Keeps the letter's scan code and replaces the character by its place in the alphabet: 'c' is
    // 2E63h, so {Ctrl-C} becomes 2E03h.
    item.key = uint16_t((KeyWordOf(letter) & 0xFF00) | (letter - 'a' + 1));
    return true;
  }
  if (name.substr(0, 4) == "Key " && ParseNumber(name.substr(4), 16, number) &&
      number <= 0xFFFF) {
    item.key = uint16_t(number);
    return true;
  }
  if (name.substr(0, 5) == "Wait " && ParseNumber(name.substr(5), 10, number)) {
    item.waitPolls = number;
    isWait = true;
    return true;
  }
  return false;
}

}  // namespace

uint16_t KeyWordOf(char c) {
  if (c == ' ') return pc::key::Space;
  for (const pc::key::CharacterRow &row : pc::key::CharacterRows)
    for (int i = 0; row.plain[i]; ++i)
      if (row.plain[i] == c || row.shifted[i] == c)
        return uint16_t((row.firstScan + i) << 8 | uint8_t(c));
  return 0;
}

KeyScript ParseKeyScript(std::string_view text) {
  KeyScript script;
  // Polls collected since the last item. Consecutive waits add up: {Wait 3}{Wait 2}x holds x back
  // for 5 polls.
  uint32_t wait = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') continue;
    ScriptItem item;
    // Must come before the general brace case, which would take the second brace as the start of a
    // name.
    if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
      item.key = KeyWordOf('{');
      ++i;
    } else if (c == '{') {
      const size_t close = text.find('}', i);
      if (close == std::string_view::npos) {
        script.error = "unclosed '{' at offset " + std::to_string(i);
        return script;
      }
      const std::string_view name = text.substr(i + 1, close - i - 1);
      bool isWait = false;
      if (!ParseName(name, item, isWait)) {
        script.error = "unknown key name {" + std::string(name) +
                       "} at offset " + std::to_string(i);
        return script;
      }
      // Stops on the closing brace; the loop's own increment steps past it.
      i = close;
      if (isWait) {
        wait += item.waitPolls;
        continue;
      }
    } else {
      item.key = KeyWordOf(c);
      // A tab, for example, is on no row and ends the parse here. {Key 0} still passes, since
      // names skip this test.
      if (item.key == 0) {
        script.error = "no key types character " + std::to_string(uint8_t(c)) +
                       " at offset " + std::to_string(i);
        return script;
      }
    }
    item.waitPolls = wait;
    wait = 0;
    script.items.push_back(item);
  }
  // A final {Wait 0} leaves wait at zero and is accepted.
  if (wait != 0) script.error = "{Wait} at the end of the script holds nothing";
  return script;
}

}  // namespace vpc
