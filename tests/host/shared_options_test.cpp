// The options both front ends share: taken the same way by each, and their
// help rows wrapped alike.
#include "host/common/shared_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/flpimage/options.h"
#include "host/drvclone/options.h"

namespace host {
namespace {

struct SharedCase {
  const char *name;
  std::vector<std::string> args;
  const char *error;  // a part of it; empty: accepted
  const char *keys = "", *screen = "", *screenshot = "";
};

// Parses args with parse into options and returns its error.
template <typename Parsed, typename Parse>
std::string ParseArgs(std::vector<std::string> args, Parsed &options,
                      Parse parse) {
  // The program name fills argv[0], as in main. It goes in before any pointer is taken, because
  // inserting moves the strings; args is a copy, so the case's own list stays as it was for the
  // second program.
  args.insert(args.begin(), "program");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  // The closing null that main's argv also has; args.size() does not count it.
  argv.push_back(nullptr);
  return parse(int(args.size()), argv.data(), options);
}

void ExpectTaken(const SharedCase &c, const std::string &error,
                 const SharedOptions &o) {
  // A rejected case ends here: comparing its null keys, screen and screenshot with strings would
  // be undefined.
  if (*c.error != 0) {
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    return;
  }
  EXPECT_EQ(error, "");
  EXPECT_EQ(o.keys, c.keys);
  EXPECT_EQ(o.screenFile, c.screen);
  EXPECT_EQ(o.screenshotFile, c.screenshot);
}

class SharedOptionsTest : public ::testing::TestWithParam<SharedCase> {};

TEST_P(SharedOptionsTest, BothProgramsTakeThemAlike) {
  const SharedCase &c = GetParam();
  Options drvclone;
  ExpectTaken(c, ParseArgs(c.args, drvclone, ParseOptions), drvclone);
  FlpimageOptions flpimage;
  ExpectTaken(c, ParseArgs(c.args, flpimage, ParseFlpimageOptions), flpimage);
}

// "--screensh" fits only --screenshot and is taken, while "--scr" fits --screen as well and is
// refused. An empty value is fine for --keys but not for the two file options.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedOptionsTest,
    ::testing::Values(
        SharedCase{"All",
                   {"--keys", "4ia", "--screen=s.txt", "--screensh", "p.png"},
                   "",
                   "4ia",
                   "s.txt",
                   "p.png"},
        SharedCase{"EmptyKeys", {"--keys="}, "", "", "", ""},
        SharedCase{
            "KeysTwice", {"--keys", "a", "--keys=b"}, "--keys given twice"},
        SharedCase{"ScreenTwice",
                   {"--screen", "a", "--screen", "b"},
                   "--screen given twice"},
        SharedCase{"EmptyScreen", {"--screen="}, "--screen needs a value"},
        SharedCase{
            "EmptyScreenshot", {"--screenshot="}, "--screenshot needs a value"},
        SharedCase{"BadKeys", {"--keys", "{Nope}"}, "--keys: "},
        SharedCase{"Ambiguous", {"--scr=a"}, "is ambiguous"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HelpRowTest, WrapsBelowTheTextsStartWithinTheWidth) {
  const std::string words =
      "one two three four five six seven eight nine ten eleven twelve "
      "thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty";
  struct {
    const char *option;
    const char *firstLineStart;  // the row's start, up to its first word
  } cases[] = {
      {"--keys TEXT", "  --keys TEXT    one"},
      {"--screen FILE", "  --screen FILE  one"},
      {"--screenshot FILE.png", "  --screenshot FILE.png\n                 one"},
  };
  const std::string indent(17, ' ');
  for (const auto &c : cases) {
    const std::string row = HelpRow(c.option, words);
    const std::string start = c.firstLineStart;
    ASSERT_EQ(row.rfind(start, 0), 0u) << row;
    ASSERT_EQ(row.back(), '\n');
    // The text from its first word: every later line holds the indent, then
    // a word.
    std::string text = row.substr(start.size() - 3), joined;
    size_t lines = 0;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
         at = end + 1, ++lines) {
      std::string line = text.substr(at, end - at);
      if (lines > 0) {
        ASSERT_EQ(line.rfind(indent, 0), 0u) << row;
        line = line.substr(indent.size());
        EXPECT_NE(line[0], ' ') << row;
      }
      joined += (joined.empty() ? "" : " ") + line;
    }
    for (size_t at = 0, end; (end = row.find('\n', at)) != std::string::npos;
         at = end + 1)
      EXPECT_LE(end - at, 79u) << row;
    EXPECT_GE(lines, 2u) << row;
    EXPECT_EQ(joined, words) << row;
  }
}

}  // namespace
}  // namespace host
