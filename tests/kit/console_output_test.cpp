// Console output in the kit's window on the virtual PC: wrap, scroll, the
// control characters, clearing, direct writes and the hardware cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/kit/kit_scenario.h"

namespace {

using kit_scenario::Reported;

TEST(ConsoleOutputTest, WrapsAtTheRightEdgeInCurrentAttr) {
  const harness::Result result = harness::Run(vpc::Config{}, [] {
    kit_scenario::Start();
    kit::CurrentAttr = 0x1E;
    for (int i = 0; i < 82; ++i) kit::WriteChar(char('a' + i % 26));
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(result.Char(80, 1), 'a' + 79 % 26);
  EXPECT_EQ(result.Row(2), "cd");
  EXPECT_EQ(result.Attr(1, 1), 0x1E);
  EXPECT_EQ(result.Attr(2, 2), 0x1E);
  EXPECT_EQ(result.Attr(3, 2), 0x07);  // never written
  EXPECT_EQ(result.cursor().column, 3);
  EXPECT_EQ(result.cursor().row, 2);
}

TEST(ConsoleOutputTest, ControlCharactersMoveWithoutWriting) {
  const harness::Result result = harness::Run(vpc::Config{}, [] {
    kit_scenario::Start();
    kit::WriteText("abcd\b\bX\rY\nZ\a");
    kit::GotoXY(1, 5);
    kit::WriteText("\bq");  // BS stops at the window's left edge
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(result.Row(1), "YbXd");
  EXPECT_EQ(result.Row(2), " Z");  // LF keeps the column
  EXPECT_EQ(result.Row(5), "q");
  EXPECT_EQ(result.traffic.Count(vpc::Entry::Kind::Bell), 1u);
}

// A long run goes to video memory in one copy: a control character anywhere
// in it is still acted on, and any other character, low or high, is still
// shown.
TEST(ConsoleOutputTest, EveryCharacterOfALongRunIsShownOrActedOn) {
  const std::string letters = "abcdefghijklmnopqrst";
  struct Case {
    char special;
    int at;
  };
  std::vector<Case> cases;
  for (char special :
       {'\r', '\b', '\x01', '\x09', '\x0C', '\x0E', '\x80', '\xFF'})
    for (int at = 0; at < int(letters.size()); ++at)
      cases.push_back({special, at});
  for (const Case &c : cases) {
    static std::string text;
    text = letters;
    text[size_t(c.at)] = c.special;
    const harness::Result result = harness::Run(vpc::Config{}, [] {
      kit_scenario::Start();
      kit::WriteText(text.c_str());
      runtime::Stop(0);
    });
    ASSERT_EQ(result.failure, "");
    // What the row shows: the text with the special character in place,
    // or the rest written over what came before from the first column
    // (CR) or from one column back (BS, which erases nothing).
    std::string row = text;
    if (c.special == '\r' || c.special == '\b') {
      row = letters.substr(0, size_t(c.at));
      const size_t from = c.special == '\r' || c.at == 0 ? 0 : size_t(c.at - 1);
      const std::string after = letters.substr(size_t(c.at) + 1);
      row.resize(std::max(row.size(), from + after.size()), ' ');
      row.replace(from, after.size(), after);
    }
    for (size_t i = 0; i < row.size(); ++i)
      ASSERT_EQ(result.Char(int(i) + 1, 1), uint8_t(row[i]))
          << int(uint8_t(c.special)) << " at " << c.at << ", column " << i + 1;
    EXPECT_EQ(result.Char(int(row.size()) + 1, 1), ' ')
        << int(uint8_t(c.special)) << " at " << c.at;
  }
}

// A 20 x 4 window at columns 11-30, rows 3-6, over a screen of 'x'.
TEST(ConsoleOutputTest, ScrollsOnlyInsideTheWindow) {
  vpc::Config config;
  config.video.screen = kit_scenario::FilledScreen();
  const harness::Result result = harness::Run(config, [] {
    kit_scenario::Start();
    kit::SetWindow(11, 3, 30, 6);
    kit::CurrentAttr = 0x30;
    kit::ClearWindow();
    for (char line = '1'; line <= '6'; ++line) {
      kit::WriteText("line ");
      kit::WriteChar(line);
      kit::WriteLine();
    }
    kit::CurrentAttr = 0x4F;
    kit::WriteLine();  // scrolls once more: a new bottom row in 4Fh
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  const std::string x10(10, 'x'), x50(50, 'x'), x80(80, 'x');
  const std::string blank(20, ' ');
  EXPECT_EQ(result.Row(2), x80);
  EXPECT_EQ(result.Row(3), x10 + "line 5" + std::string(14, ' ') + x50);
  EXPECT_EQ(result.Row(4), x10 + "line 6" + std::string(14, ' ') + x50);
  EXPECT_EQ(result.Row(5), x10 + blank + x50);
  EXPECT_EQ(result.Row(6), x10 + blank + x50);
  EXPECT_EQ(result.Row(7), x80);
  EXPECT_EQ(result.Attr(11, 3), 0x30);
  EXPECT_EQ(result.Attr(30, 5), 0x30);  // cleared by the scroll before
  EXPECT_EQ(result.Attr(11, 6), 0x4F);
  EXPECT_EQ(result.Attr(30, 6), 0x4F);
  EXPECT_EQ(result.Attr(10, 6), 0x07);
  EXPECT_EQ(result.Attr(31, 6), 0x07);
  EXPECT_EQ(result.cursor().column, 11);
  EXPECT_EQ(result.cursor().row, 6);
}

// One text that runs past the right edge of a 6 x 2 window at columns 3-8,
// rows 2-3: it wraps inside the window, scrolls it, and the control
// characters inside the text still take effect; a counted string the same.
TEST(ConsoleOutputTest, LongTextWrapsAndScrollsInsideTheWindow) {
  vpc::Config config;
  config.video.screen = kit_scenario::FilledScreen();
  const harness::Result result = harness::Run(config, [] {
    kit_scenario::Start();
    kit::SetWindow(3, 2, 8, 3);
    kit::CurrentAttr = 0x1F;
    kit::WriteText("abcdefghij\rK\bLmnopqrs");
    kit_scenario::Report(0, kit::WhereX());
    kit_scenario::Report(1, kit::WhereY());
    kit::SetWindow(3, 5, 8, 5);
    runtime::BString text;
    runtime::Assign(text, "123456789");
    kit::WriteString(text);
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  // abcdef fills row 2, ghij row 3; K and then L over g; mnopq fill row 3
  // up to the edge, which scrolls abcdef out; rs on the new bottom row.
  EXPECT_EQ(result.Row(1), std::string(80, 'x'));
  EXPECT_EQ(result.Row(2), "xxLmnopq" + std::string(72, 'x'));
  EXPECT_EQ(result.Row(3), "xxrs    " + std::string(72, 'x'));
  EXPECT_EQ(result.Row(4), std::string(80, 'x'));
  EXPECT_EQ(result.Attr(8, 2), 0x1F);
  EXPECT_EQ(result.Attr(9, 2), 0x07);
  EXPECT_EQ(result.Attr(8, 3), 0x1F);  // blanked by the scroll
  EXPECT_EQ(Reported(result, 0), 3);
  EXPECT_EQ(Reported(result, 1), 2);
  // A one-row window: every wrap scrolls it; 7-9 stand on the last row.
  EXPECT_EQ(result.Row(5), "xx789   " + std::string(72, 'x'));
  EXPECT_EQ(result.cursor().column, 6);
  EXPECT_EQ(result.cursor().row, 5);
}

TEST(ConsoleOutputTest, ClearToEolClearsToTheWindowEdgeAndKeepsTheCursor) {
  vpc::Config config;
  config.video.screen = kit_scenario::FilledScreen();
  const harness::Result result = harness::Run(config, [] {
    kit_scenario::Start();
    kit::SetWindow(5, 2, 20, 4);
    kit::GotoXY(4, 2);
    kit::CurrentAttr = 0x17;
    kit::ClearToEol();
    kit_scenario::Report(0, kit::WhereX());
    kit_scenario::Report(1, kit::WhereY());
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(result.Row(3),
            std::string(7, 'x') + std::string(13, ' ') + std::string(60, 'x'));
  EXPECT_EQ(result.Attr(8, 3), 0x17);
  EXPECT_EQ(result.Attr(20, 3), 0x17);
  EXPECT_EQ(result.Attr(21, 3), 0x07);
  EXPECT_EQ(Reported(result, 0), 4);
  EXPECT_EQ(Reported(result, 1), 2);
  EXPECT_EQ(result.cursor().column, 8);
  EXPECT_EQ(result.cursor().row, 3);
}

TEST(ConsoleOutputTest, ClearWindowFillsTheWindowInCurrentAttr) {
  vpc::Config config;
  config.video.screen = kit_scenario::FilledScreen();
  const harness::Result result = harness::Run(config, [] {
    kit_scenario::Start();
    kit::SetWindow(3, 2, 4, 3);
    kit::CurrentAttr = 0x2A;
    kit::ClearWindow();
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 5; ++column) {
      const bool inside = row >= 2 && row <= 3 && column >= 3 && column <= 4;
      EXPECT_EQ(result.Char(column, row), inside ? ' ' : 'x')
          << column << "," << row;
      EXPECT_EQ(result.Attr(column, row), inside ? 0x2A : 0x07)
          << column << "," << row;
    }
  }
  EXPECT_EQ(result.cursor().column, 3);
  EXPECT_EQ(result.cursor().row, 2);
}

TEST(ConsoleOutputTest, InvalidWindowsAndPositionsAreIgnored) {
  const harness::Result result = harness::Run(vpc::Config{}, [] {
    kit_scenario::Start();
    kit::SetWindow(10, 5, 40, 10);
    kit::SetWindow(0, 1, 10, 10);   // column 0
    kit::SetWindow(20, 1, 10, 10);  // left beyond right
    kit::SetWindow(1, 1, 81, 10);   // beyond the screen
    kit::SetWindow(1, 20, 10, 26);
    kit::GotoXY(32, 1);  // beyond the window's 31 columns
    kit::GotoXY(1, 0);
    kit::WriteChar('w');
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(result.Char(10, 5), 'w');
}

TEST(ConsoleOutputTest, WriteAtCutsAtColumn80AndLeavesTheCursor) {
  const harness::Result result = harness::Run(vpc::Config{}, [] {
    kit_scenario::Start();
    kit::GotoXY(5, 7);
    kit::WriteAt(76, 25, "abcdefgh", 8, 0x4E);
    kit::WriteAt(1, 26, "never", 5, 0x4E);
    kit::WriteChar('c');
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(result.Row(25), std::string(75, ' ') + "abcde");
  EXPECT_EQ(result.Attr(76, 25), 0x4E);
  EXPECT_EQ(result.Attr(80, 25), 0x4E);
  EXPECT_EQ(result.Char(1, 1), ' ');  // nothing wrapped round
  EXPECT_EQ(result.Char(5, 7), 'c');
}

// The hardware cursor moves once per call, however long the text.
TEST(ConsoleOutputTest, OneCursorUpdatePerWrite) {
  const harness::Result result = harness::Run(vpc::Config{}, [] {
    kit_scenario::Start();
    kit::WriteText("Sector 1 of 2880\rSector 2 of 2880\r\nnext");
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  // The write, then the kit's exit handler.
  const auto moves = result.Calls(0x10, 0x02);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].in.dh(), 1);
  EXPECT_EQ(moves[0].in.dl(), 4);
}

TEST(ConsoleOutputTest, ColoursLikeTextColorAndTextBackground) {
  struct Case {
    uint8_t start, foreground, background, attr;
  };
  const Case cases[] = {
      {0x07, 14, 1, 0x1E},
      {0x07, 14 + 16, 1, 0x9E},  // 16 and up: blink
      {0x9E, 2, 7, 0x72},        // blink goes with a plain colour
      {0x07, 4, 9, 0x14},        // background keeps three bits
  };
  for (const Case &c : cases) {
    static Case current;
    current = c;
    const harness::Result result = harness::Run(vpc::Config{}, [] {
      kit_scenario::Start();
      kit::CurrentAttr = current.start;
      kit::SetForeground(current.foreground);
      kit::SetBackground(current.background);
      kit_scenario::Report(0, kit::CurrentAttr);
      runtime::Stop(0);
    });
    ASSERT_EQ(result.failure, "");
    EXPECT_EQ(Reported(result, 0), c.attr) << int(c.foreground);
  }
}

}  // namespace
