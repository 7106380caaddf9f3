// Line input with echo through the kit on the virtual PC.
#include <gtest/gtest.h>

#include <string>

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
    const char *keys;
    const char *echo;  // row 1
    const char *read;  // row 2
  };
  const Case cases[] = {
      {80, "ab{Backspace}c{Enter}", "> ac", "[ac]"},
      // Backspace on an empty line stays behind the prompt.
      {80, "{Backspace}{Backspace}x{Enter}", "> x", "[x]"},
      // Extended keys and other control characters are ignored.
      {80, "a{Left}{F1}{Esc}{Tab}{Ctrl-A}b{Enter}", "> ab", "[ab]"},
      {80, "{Enter}", ">", "[]"},
      // A 10-column window takes 7 characters after the prompt.
      {10, "123456789{Enter}", "> 1234567", "[1234567]"},
      {10, "123456789{Backspace}z{Enter}", "> 123456z", "[123456z]"},
  };
  for (const Case &c : cases) {
    WindowRight = c.windowRight;
    vpc::Config config;
    config.keyScript = c.keys;
    const harness::Result result = harness::Run(config, ReadOneLine);
    ASSERT_EQ(result.failure, "") << c.keys;
    EXPECT_EQ(result.Row(1), c.echo) << c.keys;
    EXPECT_EQ(result.Row(2), c.read) << c.keys;
    EXPECT_EQ(kit_scenario::Reported(result, 0), std::string(c.read).size() - 2)
        << c.keys;
  }
}

}  // namespace
