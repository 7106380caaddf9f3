// The kit check program on the virtual PC against the expectation files it
// shares with the DOSBox test.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/harness/harness.h"

namespace {

std::string ReadFile(const std::string &name) {
  std::ifstream in(std::string(KITCHECK_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// keys.txt holds key words in hex; the key script takes them as {Key XXXX}.
std::string KeyScript() {
  std::istringstream words(ReadFile("keys.txt"));
  std::string script, word;
  while (words >> word) script += "{Key " + word + "}";
  return script;
}

std::string ExpectedScreen() {
  std::string screen = ReadFile("screen.txt");
  while (!screen.empty() && screen.back() == '\n') screen.pop_back();
  // Blank rows at the end are dropped by the removal above; put them back.
  int rows = 1;
  for (char c : screen) rows += c == '\n';
  while (rows++ < 25) screen += '\n';
  return screen;
}

TEST(KitCheckTest, ScreenAndExitCodeMatchTheExpectations) {
  for (bool mouse : {false, true}) {
    vpc::Config config;
    config.keyScript = KeyScript();
    config.mouse.present = mouse;
    const harness::Result result = harness::Run(config);
    ASSERT_EQ(result.failure, "") << mouse;
    EXPECT_EQ(result.ScreenText(), ExpectedScreen()) << mouse;
    EXPECT_EQ(result.exitCode, std::stoi(ReadFile("exit_code.txt"))) << mouse;
    // The colours of the attribute line and of the window.
    EXPECT_EQ(result.Attr(1, 1), 0x0F);
    EXPECT_EQ(result.Attr(1, 2), 0x1E);
    EXPECT_EQ(result.Attr(16, 2), 0x0C);
    EXPECT_EQ(result.Attr(35, 2), 0x8A);
    EXPECT_EQ(result.Attr(30, 10), 0x07);
    EXPECT_EQ(result.Attr(31, 10), 0x30);
    EXPECT_EQ(result.Attr(70, 20), 0x0F);
    // The kit's exit handler leaves the cursor below the last line.
    EXPECT_EQ(result.cursor().row, 24);
    EXPECT_EQ(result.cursor().column, 1);
  }
}

}  // namespace
