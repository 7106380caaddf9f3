// Line input with echo through the kit on the virtual PC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kit/kit_scenario.h"

namespace {

// The entry writes the prompt, reads a line in a window of the given width
// and shows what it read on the next line, between brackets.
uint8_t WindowRight;

void ReadOneLine() {
  kit_scenario::Start();
  kit::SetWindow(1, 1, WindowRight, 25);
  kit::WriteText("> ");
  runtime::BString line;
  kit::ReadLine(line);
  kit::WriteChar('[');
  kit::WriteString(line);
  kit::WriteChar(']');
  kit_scenario::Report(0, line.length);
  runtime::Stop(0);
}

TEST(LineInputTest, EchoesCorrectsAndEnds) {
  struct Case {
    uint8_t windowRight;
    std::string keys;
    std::vector<std::string> rows;  // from row 1, the last one what was read
    size_t length;                  // of the line read
    int bells;
  };
  const std::string long127(127, '7');
  const Case cases[] = {
      {80, "ab{Backspace}c{Enter}", {"> ac", "[ac]"}, 2, 0},
      // Backspace on an empty line stays behind the prompt.
      {80, "{Backspace}{Backspace}x{Enter}", {"> x", "[x]"}, 1, 0},
      // Extended keys and other control characters are ignored.
      {80, "a{Left}{F1}{Esc}{Tab}{Ctrl-A}b{Enter}", {"> ab", "[ab]"}, 2, 0},
      {80, "{Enter}", {">", "[]"}, 0, 0},
      // A 10-column window: the echo wraps after 8 characters behind the
      // prompt, and nothing typed is lost.
      {10, "123456789{Enter}", {"> 12345678", "9", "[123456789"}, 9, 0},
      // Backspace goes back across the wrap and blanks the right edge.
      {10,
       "123456789{Backspace}{Backspace}z{Enter}",
       {"> 1234567z", "", "[1234567z]"},
       8,
       0},
      // 127 characters are taken; the 128th sounds the bell and is dropped.
      {80,
       long127 + "8{Enter}",
       {"> " + long127.substr(0, 78), long127.substr(78),
        "[" + long127.substr(0, 79)},
       127,
       1},
  };
  for (const Case &c : cases) {
    WindowRight = c.windowRight;
    vpc::Config config;
    config.keyScript = c.keys;
    const harness::Result result = harness::Run(config, ReadOneLine);
    ASSERT_EQ(result.failure, "") << c.keys;
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(result.Row(int(i) + 1).substr(0, c.rows[i].size()), c.rows[i])
          << c.keys << " row " << i + 1;
    EXPECT_EQ(kit_scenario::Reported(result, 0), c.length) << c.keys;
    EXPECT_EQ(result.traffic.Count(vpc::Entry::Kind::Bell), size_t(c.bells))
        << c.keys;
  }
}

}  // namespace
