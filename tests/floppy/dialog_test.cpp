// The dialog: the banner, the three questions, which keys answer them, and
// Esc at each of them.
#include <gtest/gtest.h>

#include "tests/floppy/scenario.h"

namespace floppy_test {
namespace {

TEST(ImagerDialog, BannerAndQuestionsInTheirColours) {
  Folder folder;
  const harness::Result r = harness::Run(Machine(folder, Types[0], "{Esc}"));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> rows = Rows(r);
  EXPECT_EQ(rows[0],
            "Floppy Cloning Utility, Copyright (C) The flpimage developers.");
  EXPECT_FALSE(rows[1].empty());
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3],
            "Choose floppy type from 360K [1], 720K [2], 1.2M [3], 1.44M [4]:");
  // No empty line before the message: no image file was opened.
  EXPECT_EQ(rows[4], "Operation completed.");
  EXPECT_EQ(r.Attr(1, 1), 0x0B);
  EXPECT_EQ(r.Attr(1, 2), 0x0B);
  EXPECT_EQ(r.Attr(1, 4), 0x07);
  EXPECT_EQ(r.Attr(1, 5), 0x07);
  EXPECT_EQ(r.traffic.Count(vpc::Entry::Kind::Bell), 1u);
  EXPECT_FALSE(folder.HasImage());
}

// A DOS older than 3.30 stops the program in the census, before the
// imager's handler exists: the Hebrew line, no final message, no bell.
TEST(ImagerStart, OldDosStopsBeforeTheImagerStarts) {
  Folder folder;
  vpc::Config config = Machine(folder, Types[0], "1ia");
  config.dosMajor = 3;
  config.dosMinor = 20;
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(FinalRow(r), 0);
  EXPECT_EQ(r.Char(1, 1), 0x2E);  // the line's first byte, its full stop
  EXPECT_EQ(r.traffic.Count(vpc::Entry::Kind::Bell), 0u);
  EXPECT_TRUE(FloppyTransfers(r, 0x02).empty());
  EXPECT_FALSE(folder.HasImage());
}

// Esc ends every question with exit code 0, the message on the next line.
struct EscCase {
  const char *keys;
  int messageRow;
  const char *lastQuestion;
};

class EscAtQuestion : public ::testing::TestWithParam<EscCase> {};

TEST_P(EscAtQuestion, EndsCompletedWithoutTouchingAnything) {
  const EscCase &c = GetParam();
  Folder folder;
  folder.WriteImage(Pattern(1024, 9));
  const harness::Result r = harness::Run(Machine(folder, Types[3], c.keys));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.Row(c.messageRow - 1), c.lastQuestion);
  EXPECT_EQ(r.Row(c.messageRow), "Operation completed.");
  EXPECT_TRUE(FloppyTransfers(r, 0x02).empty());
  EXPECT_TRUE(FloppyTransfers(r, 0x03).empty());
  EXPECT_EQ(folder.ReadImage(), Pattern(1024, 9));
}

INSTANTIATE_TEST_SUITE_P(
    Questions, EscAtQuestion,
    ::testing::Values(
        EscCase{"{Esc}", 5,
                "Choose floppy type from 360K [1], 720K [2], 1.2M [3], 1.44M "
                "[4]:"},
        EscCase{"4{Esc}", 6,
                "Produce (I)mage of floppy or (R)econstruct from image? "
                "[I/R]"},
        EscCase{"4r{Esc}", 7,
                "In which drive is the source (or target)? [A/B]"}));

// Which keys answer: digits only at the type question (as read), letters in
// either case at the others, and an extended key's scan code as a character
// of its own (PgUp 49h is "I", F7 41h is "A"); everything else is dropped
// without echo.
struct AnswerCase {
  const char *keys;
  bool producing;  // the image file is made
  uint8_t drive;
  size_t blocks;  // sectors of the type chosen
};

class DialogAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DialogAnswers, ChooseTypeDirectionAndDrive) {
  const AnswerCase &c = GetParam();
  Folder folder;
  vpc::Config config = Machine(folder, Types[3], c.keys);
  config.drives.push_back(FloppyWith(0x01, Types[3], Pattern(1474560, 2)));
  if (!c.producing) folder.WriteImage(Pattern(c.blocks * 512, 3));
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  // A 360K pass leaves the questions on the screen: nothing was echoed.
  if (c.blocks == 720) {
    EXPECT_EQ(r.Row(4),
              "Choose floppy type from 360K [1], 720K [2], 1.2M [3], "
              "1.44M [4]:");
    EXPECT_EQ(r.Row(5),
              "Produce (I)mage of floppy or (R)econstruct from image? [I/R]");
    EXPECT_EQ(r.Row(6), "In which drive is the source (or target)? [A/B]");
  }
  const std::vector<vpc::Entry> transfers =
      FloppyTransfers(r, c.producing ? 0x02 : 0x03);
  ASSERT_EQ(transfers.size(), c.blocks);
  for (const vpc::Entry &e : transfers) EXPECT_EQ(e.in.dl(), c.drive);
  if (c.producing) {
    EXPECT_EQ(folder.ReadImage().size(), c.blocks * 512);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogAnswers,
    ::testing::Values(AnswerCase{"1ia", true, 0, 720},
                      AnswerCase{"2IA", true, 0, 1440},
                      AnswerCase{"3rb", false, 1, 2400},
                      AnswerCase{"4RB", false, 1, 2880},
                      // Letters and other keys at the type question.
                      AnswerCase{"aI5{Enter}0 1ia", true, 0, 720},
                      // Digits and other letters at the letter questions.
                      AnswerCase{"11xy{Enter}i2ca", true, 0, 720},
                      AnswerCase{"1{PgUp}{F7}", true, 0, 720},
                      // Scan codes of extended keys at the type question:
                      // F1 is 3Bh ";", Up is 48h "H"; neither answers.
                      AnswerCase{"{F1}{Up}2ib", true, 1, 1440},
                      // Alt+. (3400h) gives 0 and then 34h, "4".
                      AnswerCase{"{Key 3400}ia", true, 0, 2880}));

}  // namespace
}  // namespace floppy_test

namespace floppy_test {
namespace {

// The display switches of the command tail reach the configuration file in
// the program's folder and pick the glyphs; the dialog runs as ever.
struct SwitchCase {
  const char *tail;
  uint8_t settingBefore;
  uint8_t settingAfter;
  uint8_t glyphRows;
};

class CommandTail : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(CommandTail, SwitchesTheDisplaySetting) {
  const SwitchCase &c = GetParam();
  Folder folder;
  Bytes record = Pattern(23, 4);
  record[16] = c.settingBefore;
  folder.Write("ZO.INI", record);
  vpc::Config config = Machine(folder, Types[0], "{Esc}");
  config.programPath = "C:\\FLPIMAGE.COM";
  config.commandTail = c.tail;
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.Row(5), "Operation completed.");
  const Bytes after = folder.Read("ZO.INI");
  ASSERT_EQ(after.size(), 23u);
  record[16] = c.settingAfter;
  EXPECT_TRUE(after == record);
  ASSERT_FALSE(r.glyphs.empty());
  EXPECT_EQ(r.glyphs.back().bytesPerGlyph, c.glyphRows);
  EXPECT_EQ(r.glyphs.back().firstCode, 0x80);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CommandTail,
    ::testing::Values(SwitchCase{"", 0, 0, 16}, SwitchCase{"", 7, 7, 18},
                      SwitchCase{" /LCD", 0, 1, 18},
                      SwitchCase{" /lcdoff", 7, 0, 16},
                      SwitchCase{" /LCDOFF /lcd", 0, 1, 18}));

}  // namespace
}  // namespace floppy_test
