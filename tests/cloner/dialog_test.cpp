// The banner and the set-up dialog on the virtual PC: the screen, every way
// out with its exit code and closing line, and the number prompts.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cloner/scenario.h"

namespace cloner_test {
namespace {

const vpc::Geometry Small{4, 2, 3};

std::string Spaces(int n) {
  return std::string(size_t(n), ' ');
}

// The banner's rows cell by cell: text and colours.
struct BannerCase {
  const char *name;
  uint8_t mode;
  vpc::DisplayClass display;
  uint8_t yellowOnBlue, redOnBlue;
};

class Banner : public testing::TestWithParam<BannerCase> {};

TEST_P(Banner, RowsAndColours) {
  const BannerCase &p = GetParam();
  vpc::Config config = TwoDrives(Small, Small, "{F3}");
  config.video.mode = p.mode;
  config.video.display = p.display;
  // A screen full of 'x' in 2Ah: start-up takes 2Ah from under the cursor.
  config.video.screen.assign(4000, 0);
  for (size_t i = 0; i < 4000; i += 2) {
    config.video.screen[i] = 'x';
    config.video.screen[i + 1] = 0x2A;
  }
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  ASSERT_EQ(r.exitCode, 0);

  const std::string title = "             Hard Drive Cloning Utility";
  const std::string hint = "             To ABORT cloning, PRESS F3!";
  EXPECT_EQ(r.Row(1), "");
  EXPECT_EQ(r.Row(2), "");
  EXPECT_EQ(r.Row(3), "   " + title);
  EXPECT_EQ(r.Row(4).substr(0, 6), "   " + Spaces(3));
  EXPECT_GT(r.Row(4).size(), 6u);  // the notice
  EXPECT_EQ(r.Row(5), "   " + hint);
  EXPECT_EQ(r.Row(6), "");
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(r.Attr(column, 1), 0x2A) << column;
    EXPECT_EQ(r.Attr(column, 6), 0x07) << column;
    for (int row = 2; row <= 5; ++row) {
      uint8_t attr = p.yellowOnBlue;
      if (column <= 3) attr = 0x2A;
      if (row == 5 && column >= 4 && column < 4 + int(hint.size()))
        attr = p.redOnBlue;
      EXPECT_EQ(r.Attr(column, row), attr) << column << "," << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Banner,
    testing::Values(BannerCase{"Colour", 3, vpc::DisplayClass::Vga, 0x1E, 0x1C},
                    BannerCase{"Monochrome", 7, vpc::DisplayClass::Mda, 0x0F,
                               0x0F}),
    [](const testing::TestParamInfo<BannerCase> &info) {
      return std::string(info.param.name);
    });

TEST(Dialog, QuestionsInTheirColours) {
  const harness::Result r =
      harness::Run(TwoDrives(Small, Small, "n0{Enter}{Enter}{F3}"));
  ASSERT_EQ(r.failure, "");
  const std::vector<std::string> top = {
      "",
      "   You may first test the drives, without writing data to target!",
      "   Shall we proceed with the test first? Going for the real thing!",
      "",
      "   Which drive is the source, 0 or 1? 0",
      "",
      "   The source drive has 4 cylinders.",
      "   To clone the entire drive press Enter.",
  };
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.Row(7 + i), top[i]) << 7 + i;
  EXPECT_EQ(r.Attr(4, 8), 0x0F);   // white
  EXPECT_EQ(r.Attr(4, 9), 0x0F);   // the prompt in white ...
  EXPECT_EQ(r.Attr(42, 9), 0x0E);  // ... its answer in yellow
  EXPECT_EQ(r.Attr(4, 11), 0x0B);  // light cyan from here on
  EXPECT_EQ(r.Attr(4, 13), 0x0B);
}

// Every way out of the dialog: its exit code and the lines it ends with.
struct ExitCase {
  const char *name;
  std::vector<vpc::DriveConfig> drives;
  const char *keys;
  int exitCode;
  std::vector<std::string> lastLines;  // the last non-blank lines
  // Not AT class (FEh): no drive probe, which would count a readable 81h
  // as the second of two drives.
  uint8_t modelByte = 0xFC;
};

class DialogExit : public testing::TestWithParam<ExitCase> {};

TEST_P(DialogExit, EndsWithItsCodeAndClosingLine) {
  const ExitCase &p = GetParam();
  vpc::Config config;
  config.drives = p.drives;
  config.keyScript = p.keys;
  config.modelByte = p.modelByte;
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, p.exitCode);
  const std::vector<std::string> lines = DialogLines(r);
  ASSERT_GE(lines.size(), p.lastLines.size());
  const std::vector<std::string> last(lines.end() - long(p.lastLines.size()),
                                      lines.end());
  EXPECT_EQ(last, p.lastLines);
  // The closing line break leaves the cursor at the start of an empty row.
  EXPECT_EQ(r.Row(r.cursor().row), "");
  EXPECT_EQ(r.cursor().column, 4);
  // Nothing is written by a dialog that does not return.
  EXPECT_TRUE(r.Calls(0x13, 0x03).empty());
}

vpc::DriveConfig D80() {
  return PatternDrive(0x80, Small, 1);
}
// 80h's first sector cannot be read, by the firmware or the channel.
vpc::DriveConfig D80Unreadable() {
  vpc::DriveConfig d = D80();
  d.faults = {vpc::AlwaysFails({0, 0, 1})};
  return d;
}
vpc::DriveConfig D81() {
  return PatternDrive(0x81, Small, 2);
}
vpc::DriveConfig D81(vpc::Geometry g) {
  return PatternDrive(0x81, g, 2);
}

const char *Aborted = "Program aborted!";

INSTANTIATE_TEST_SUITE_P(
    Exits, DialogExit,
    testing::Values(
        ExitCase{"F3AtTestFirst",
                 {D80(), D81()},
                 "{F3}",
                 0,
                 {"Shall we proceed with the test first?"}},
        ExitCase{"OneDrive",
                 {D80()},
                 "n",
                 1,
                 {"Only 1 hard drive recognized!", Aborted}},
        ExitCase{"OnlyDrive81hOnAnXT",
                 {D81()},
                 "y",
                 1,
                 {"Only 1 hard drive recognized!", Aborted},
                 0xFE},
        ExitCase{
            "NoDrive", {}, "n", 1, {"Only 0 hard drive recognized!", Aborted}},
        ExitCase{"EscAtSource",
                 {D80(), D81()},
                 "nx{Esc}",
                 1,
                 {"Which drive is the source, 0 or 1? \u2190", Aborted}},
        // The count misses 80h; the probe of 81h counts two drives again.
        ExitCase{"Unreadable80hCountedAgainByTheProbe",
                 {D80Unreadable(), D81()},
                 "nx{Esc}",
                 1,
                 {"Which drive is the source, 0 or 1? \u2190", Aborted}},
        ExitCase{"HeadsDiffer",
                 {D80(), D81({4, 3, 3})},
                 "n0",
                 1,
                 // The message follows the echoed digit and wraps.
                 {"Which drive is the source, 0 or 1? 0The source cannot be "
                  "cloned on the target",
                  " drive.",
                  "Match the heads & sectors/track in the SETUP and retry!",
                  Aborted}},
        ExitCase{"SectorsDiffer",
                 {D80(), D81({4, 2, 4})},
                 "y1",
                 1,
                 // The message follows the echoed digit and wraps.
                 {"Which drive is the source, 0 or 1? 1The source cannot be "
                  "cloned on the target",
                  " drive.",
                  "Match the heads & sectors/track in the SETUP and retry!",
                  Aborted}},
        ExitCase{"NoAtContinue",
                 {D80(), D81({3, 2, 3})},
                 "n0n",
                 1,
                 {"The source drive has 1 cylinders more than the target.",
                  "Only the first 3 source cylinders can be cloned.",
                  "Continue with the process?", Aborted}},
        ExitCase{"F3AtContinueIsNo",
                 {D80(), D81({3, 2, 3})},
                 "n0{F3}",
                 1,
                 {"Continue with the process?", Aborted}},
        ExitCase{"F3AtTranslation",
                 {D80(), D81()},
                 "n0{Enter}1{Enter}{F3}",
                 0,
                 {"Translate cylinders 1-3 from source to 0-2 on target?",
                  "The default is don't translate. [Yes/No]?"}},
        ExitCase{"F3AtProceed",
                 {D80(), D81()},
                 "n0{Enter}{Enter}x{F3}",
                 0,
                 {"WARNING! All data on target drive will be destroyed!",
                  "Shall we proceed?"}},
        ExitCase{"NoAtProceed",
                 {D80(), D81()},
                 "n0{Enter}{Enter}n",
                 1,
                 {"WARNING! All data on target drive will be destroyed!",
                  "Shall we proceed?", Aborted}}),
    [](const testing::TestParamInfo<ExitCase> &info) {
      return std::string(info.param.name);
    });

TEST(Dialog, F3AtSourceEchoesItsCharacterAndEndsWithZero) {
  const harness::Result r = harness::Run(TwoDrives(Small, Small, "n{F3}"));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  const int row = RowOf(r, "Which drive is the source, 0 or 1?");
  ASSERT_NE(row, 0);
  const int column = 4 + 35;  // behind the prompt
  EXPECT_EQ(r.Char(column, row), 0);
  EXPECT_EQ(r.Attr(column, row), 0x0B);
  EXPECT_EQ(RowOf(r, "Program aborted!"), 0);
}

TEST(Dialog, MouseClicksAreIgnoredAtLoopingPromptsAndMeanNoToTranslation) {
  vpc::Config config =
      TwoDrives(Small, Small, "{Click}n{Click}0{Enter}1{Enter}{Click}{Click}y");
  config.mouse.present = true;
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(RowOf(r, "The default is don't translate. [Yes/No]? No"), 0);
  // Copied from cylinder 1 on, untranslated.
  EXPECT_EQ(PassTransfers(r).size(), 2u * 3 * 6);
}

// The number prompts through the dialog: the highest cylinder and the first.
struct PromptCase {
  const char *last;
  const char *first;
  uint16_t lastCylinder, firstCylinder;
};

class NumberPrompts : public testing::TestWithParam<PromptCase> {};

TEST_P(NumberPrompts, TypedTextGivesTheCylinders) {
  const PromptCase &p = GetParam();
  // 1024 cylinders of one sector: a drive where 1023 is the last cylinder.
  const vpc::Geometry wide{1024, 1, 1};
  // "x" answers a translation question with No (or is ignored at the
  // final question), and F3 then ends the run before the pass.
  const vpc::Config config = TwoDrives(
      wide, wide,
      std::string("n0") + p.last + "{Enter}" + p.first + "{Enter}x{F3}");
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(RowOf(r, "Number of cylinders to clone: " +
                         std::to_string(p.lastCylinder)),
            0)
      << r.ScreenText();
  EXPECT_NE(RowOf(r, "Cloning / testing will start from cylinder " +
                         std::to_string(p.firstCylinder)),
            0)
      << r.ScreenText();
  const bool offered = p.firstCylinder > 0;
  EXPECT_EQ(
      RowOf(r, "Translate cylinders " + std::to_string(p.firstCylinder) + "-" +
                   std::to_string(p.lastCylinder) + " from source to 0-" +
                   std::to_string(p.lastCylinder - p.firstCylinder) +
                   " on target?") != 0,
      offered);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumberPrompts,
    testing::Values(
        PromptCase{"", "", 1023, 0}, PromptCase{"5000", "", 1023, 0},
        PromptCase{"0", "", 1023, 0}, PromptCase{"12a", "", 1023, 0},
        PromptCase{"12 ", "", 1023, 0}, PromptCase{"-1", "", 1023, 0},
        PromptCase{"65536", "", 1023, 0}, PromptCase{"$3FF", "", 1023, 0},
        PromptCase{"+7", "", 7, 0}, PromptCase{"500", "600", 500, 500},
        PromptCase{"500", "500", 500, 500}, PromptCase{"", "+7", 1023, 7},
        PromptCase{"", "-1", 1023, 1023}, PromptCase{"", "12a", 1023, 0},
        PromptCase{"", "$10", 1023, 16}, PromptCase{"", "65536", 1023, 0},
        PromptCase{"", "5000", 1023, 1023}, PromptCase{"", "12 ", 1023, 0},
        // Thirty zeros run past the prompt's line: every one is kept.
        PromptCase{"0000000000000000000000000000005", "", 5, 0},
        PromptCase{"", "0000000000000000000000000000007", 1023, 7}));

// Start-up: the cursor is saved, and shown in its saved shape (with the
// video mode in AL on EGA and VGA only) before the first question.
struct CursorCase {
  vpc::DisplayClass display;
  uint8_t mode;
  uint16_t shape;
  uint8_t al;
};

class StartUpCursor : public testing::TestWithParam<CursorCase> {};

TEST_P(StartUpCursor, ShownInTheSavedShape) {
  const CursorCase &p = GetParam();
  vpc::Config config = TwoDrives(Small, Small, "{F3}");
  config.video.display = p.display;
  config.video.mode = p.mode;
  config.video.cursorShape = p.shape;
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  const std::vector<vpc::Entry> sets = r.Calls(0x10, 0x01);
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets.front().in.cx, p.shape);
  EXPECT_EQ(sets.front().in.al(), p.al);
  EXPECT_FALSE(r.Calls(0x10, 0x03).empty());

  // Shown after the census's reads and before the first key is read.
  const auto &all = r.traffic.entries;
  auto index = [&](auto pred) {
    return std::find_if(all.begin(), all.end(), pred) - all.begin();
  };
  const long cursorOn = index([](const vpc::Entry &e) {
    return e.kind == vpc::Entry::Kind::Call && e.interrupt == 0x10 &&
           e.ah() == 0x01;
  });
  const long firstKey = index([](const vpc::Entry &e) {
    return e.kind == vpc::Entry::Kind::Call && e.interrupt == 0x16 &&
           e.ah() == 0x00;
  });
  const long censusRead = index([](const vpc::Entry &e) {
    return e.kind == vpc::Entry::Kind::Call && e.interrupt == 0x13 &&
           e.ah() == 0x02;
  });
  EXPECT_LT(censusRead, cursorOn);
  EXPECT_LT(cursorOn, firstKey);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, StartUpCursor,
    testing::Values(CursorCase{vpc::DisplayClass::Vga, 3, 0x0607, 3},
                    CursorCase{vpc::DisplayClass::Ega, 3, 0x0507, 3},
                    CursorCase{vpc::DisplayClass::Cga, 3, 0x0607, 0},
                    CursorCase{vpc::DisplayClass::Mda, 7, 0x0B0C, 0}));

}  // namespace
}  // namespace cloner_test
