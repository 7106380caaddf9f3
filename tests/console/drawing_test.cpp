// Boxes, shadows, the window stack, speaker tones, waits and the timer of
// drvclone's console services on the virtual PC.
#include <gtest/gtest.h>

#include "console/boxes.h"
#include "console/environment.h"
#include "console/palette.h"
#include "console/speaker.h"
#include "console/timing.h"
#include "console/wait_ms.h"
#include "console/window_stack.h"
#include "tests/console/console_scenario.h"

namespace console_test {
namespace {

// A drawing expected as rows of characters over a column range; '.' is the
// untouched background.
struct Region {
  // Screen column and row, counted from 1, of the first character in rows.
  int left, top;
  std::vector<std::string> rows;
};

// Compares cell by cell and keeps going after a mismatch, so a failure shows the whole shape of
// the difference. The cast to uint8_t matters for the line-drawing characters: they lie above 7Fh
// and would turn negative where char is signed.
void ExpectChars(const harness::Result &r, const Region &region) {
  for (size_t dy = 0; dy < region.rows.size(); ++dy)
    for (size_t dx = 0; dx < region.rows[dy].size(); ++dx) {
      const int x = region.left + int(dx), y = region.top + int(dy);
      EXPECT_EQ(r.Char(x, y), uint8_t(region.rows[dy][dx]))
          << "column " << x << " row " << y;
    }
}

// Arguments for the entries, which take none themselves; fill them before harness::Run.
// DrawBoxAndStop reads two corners, foreground and background, while FillAndShade reads two
// corners and then the shadow's colour.
uint8_t Param[6];

void DrawBoxAndStop() {
  StartConsole();
  console::DrawBox(Param[0], Param[1], Param[2], Param[3], Param[4], Param[5]);
  Report(0, kit::CurrentAttr);
  runtime::Stop(0);
}

TEST(Boxes, DrawBoxFramesOneColumnInsideAndSetsTheColours) {
  vpc::Config config;
  config.video.screen = FilledScreen();
  // Columns 10 to 17, rows 5 to 8, colour 14 on 1, which makes attribute 14 + 16 * 1 = 1Eh. The
  // expected picture starts at column 9, row 4, one cell outside the box, so its ring of dots also
  // proves that nothing was drawn beyond the edges.
  const uint8_t p[] = {10, 5, 17, 8, 14, 1};
  std::copy(p, p + 6, Param);
  const harness::Result r = harness::Run(config, DrawBoxAndStop);
  ASSERT_EQ(r.failure, "");
  ExpectChars(
      r, {9,
          4,
          {"..........", ". \xDA\xC4\xC4\xC4\xC4\xBF .", ". \xB3    \xB3 .",
           ". \xB3    \xB3 .", ". \xC0\xC4\xC4\xC4\xC4\xD9 .", ".........."}});
  for (int y = 5; y <= 8; ++y)
    for (int x = 10; x <= 17; ++x) EXPECT_EQ(r.Attr(x, y), 0x1E) << x << y;
  EXPECT_EQ(r.Attr(9, 5), 0x07);
  EXPECT_EQ(Reported(r, 0), 0x1E);
}

TEST(Boxes, NarrowBoxHasCornersButNoLines) {
  vpc::Config config;
  config.video.screen = FilledScreen();
  // Four columns by two rows: with a blank column at each side, only columns 11 and 12 are left,
  // and the corners take both.
  const uint8_t p[] = {10, 5, 13, 6, 15, 0};
  std::copy(p, p + 6, Param);
  const harness::Result r = harness::Run(config, DrawBoxAndStop);
  ASSERT_EQ(r.failure, "");
  ExpectChars(r, {9, 4, {"......", ". \xDA\xBF .", ". \xC0\xD9 .", "......"}});
}

void FillAndShade() {
  StartConsole();
  // Foreground 2 on background 4 gives the attribute 42h checked below. The shadow gets the
  // block's own corners and works out its distance from them.
  console::FillBlock(Param[0], Param[1], Param[2], Param[3], '#', 2, 4);
  console::DrawShadow(Param[4], Param[0], Param[1], Param[2], Param[3]);
  runtime::Stop(0);
}

TEST(Boxes, ShadowBelowAndRightOfTheWindowsBox) {
  // Both kinds of shadow are covered. Colours up to 7 keep the characters and only change the
  // attribute, so 5 gives 7 + 16 * 5 = 57h; 9 writes the shade character B0h in attribute 09h.
  for (uint8_t colour : {0, 5, 9}) {
    SCOPED_TRACE(int(colour));
    vpc::Config config;
    config.video.screen = FilledScreen('.', 0x30);
    const uint8_t p[] = {20, 10, 24, 11, colour};
    std::copy(p, p + 5, Param);
    const harness::Result r = harness::Run(config, FillAndShade);
    ASSERT_EQ(r.failure, "");
    const uint8_t shadowAttr =
        colour <= 7 ? uint8_t(7 + 16 * colour) : uint8_t(colour);
    const char shadowChar = colour <= 7 ? '.' : '\xB0';
    for (int y = 9; y <= 14; ++y)
      for (int x = 19; x <= 30; ++x) {
        const bool block = x >= 20 && x <= 24 && y >= 10 && y <= 11;
        // The shadow leaves room for the frame around a window: for the block ending at column 24,
        // row 11, it runs along row 13 and down columns 27 and 28. Columns 25 and 26 and the rest
        // of row 12 must stay untouched.
        const bool shadow = (y == 13 && x >= 21 && x <= 28) ||
                            ((x == 27 || x == 28) && y >= 10 && y <= 12);
        SCOPED_TRACE(testing::Message() << "column " << x << " row " << y);
        if (shadow) {
          EXPECT_EQ(r.Char(x, y), uint8_t(shadowChar));
          EXPECT_EQ(r.Attr(x, y), shadowAttr);
        } else if (block) {
          EXPECT_EQ(r.Char(x, y), '#');
          EXPECT_EQ(r.Attr(x, y), 0x42);
        } else {
          EXPECT_EQ(r.Char(x, y), '.');
          EXPECT_EQ(r.Attr(x, y), 0x30);
        }
      }
  }
}

TEST(Boxes, FillBlockWidthIsTakenInEightBitsAndCutAtTheRow) {
  vpc::Config config;
  config.video.screen = FilledScreen();
  // x2 < x1: the width wraps to 252 and is cut to 80, then at the row's end.
  const uint8_t p[] = {75, 3, 70, 3, 0};
  std::copy(p, p + 5, Param);
  const harness::Result r = harness::Run(config, FillAndShade);
  ASSERT_EQ(r.failure, "");
  // FillAndShade draws a shadow here too, but colour 0 leaves characters alone, so checking
  // characters only is enough. The cell at column 1, row 4 shows that the cut width did not run on
  // into the next row.
  for (int x = 1; x <= 80; ++x)
    EXPECT_EQ(r.Char(x, 3), x >= 75 ? '#' : '.') << x;
  EXPECT_EQ(r.Char(1, 4), '.');
}

// ---- The window stack

void PushPopSequence() {
  StartConsole();
  // A recognisable cursor position, so that report 7 can tell whether the pops brought it back.
  kit::GotoXY(5, 7);
  console::PushWindow(15, 16, 10, 5, 20, 6);  // bg 16 becomes 1
  Report(0, console::WindowLevel);
  // Two coordinates share one reported word, the first in the high byte: left 10 and top 5 arrive
  // as 0A05h.
  Report(1, uint16_t(kit::WindowLeft << 8 | kit::WindowTop));
  Report(2, uint16_t(kit::WindowRight << 8 | kit::WindowBottom));
  Report(3, kit::CurrentAttr);
  console::PushWindow(14, 2, 0, 0, 0, 0);  // level 2: default place
  console::PushWindow(14, 3, 40, 20, 45, 20);
  console::PushWindow(14, 4, 50, 2, 55, 2);  // closes the third first
  Report(4, console::WindowLevel);
  Report(5, kit::WindowLeft);
  // Asks for more windows than the three that are open; the level must stop at 0.
  console::PopWindow(5);
  Report(6, console::WindowLevel);
  Report(7, uint16_t(kit::WhereX() << 8 | kit::WhereY()));
  Report(8, uint16_t(kit::WindowLeft << 8 | kit::WindowRight));
  Report(9, kit::CurrentAttr);
  machine::DosExit(0);  // no exit chain: the screen as the stack left it
}

TEST(WindowStack, PushesPopsAndGivesEverythingBack) {
  vpc::Config config;
  config.video.screen = FilledScreen('.', 0x07);
  const harness::Result r = harness::Run(config, PushPopSequence);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(Reported(r, 0), 1);
  EXPECT_EQ(Reported(r, 1), 10 << 8 | 5);
  EXPECT_EQ(Reported(r, 2), 20 << 8 | 6);
  EXPECT_EQ(Reported(r, 3), 15 + 16 * 1);
  EXPECT_EQ(Reported(r, 4), 3);
  EXPECT_EQ(Reported(r, 5), 50);
  EXPECT_EQ(Reported(r, 6), 0);
  EXPECT_EQ(Reported(r, 7), 5 << 8 | 7);
  EXPECT_EQ(Reported(r, 8), 1 << 8 | 80);
  EXPECT_EQ(Reported(r, 9), 0x17);  // palTextFore on palTextBack
  // Covers the whole screen, since frames, shadows and the default-placed window reach beyond the
  // coordinates pushed. ASSERT stops at the first wrong cell instead of printing up to 2000 of
  // them.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(r.Char(x, y), '.') << x << " " << y;
      ASSERT_EQ(r.Attr(x, y), 0x07) << x << " " << y;
    }
  EXPECT_EQ(r.cursor().shape, 0x0F00);  // hidden until CursorOn
}

void PushOneAndExit() {
  StartConsole();
  console::PushWindow(14, 1, 10, 5, 14, 5);
  kit::WriteText("ab");
  machine::DosExit(0);
}

TEST(WindowStack, WindowIsFilledFramedAndTheKitWritesInside) {
  vpc::Config config;
  config.video.screen = FilledScreen();
  const harness::Result r = harness::Run(config, PushOneAndExit);
  ASSERT_EQ(r.failure, "");
  // The window is column 10 to 14 of row 5; its filled box reaches two columns and one row further
  // on each side, with the lines at columns 9 and 15. The literal is split before "ab" because a
  // and b are hex digits and would otherwise be read as part of the \xB3 escape.
  ExpectChars(r, {7,
                  3,
                  {"...........", ". \xDA\xC4\xC4\xC4\xC4\xC4\xBF .",
                   ". \xB3"
                   "ab   \xB3 .",
                   ". \xC0\xC4\xC4\xC4\xC4\xC4\xD9 .", "..........."}});
  EXPECT_EQ(r.Attr(8, 4), 0x1E);
  EXPECT_EQ(r.Attr(10, 5), 0x1E);  // the kit's output in CurrentAttr
}

// ---- Speaker, waits and the timer

uint16_t Tones[2];

void TwoTones() {
  StartConsole();
  console::SpeakerTone(Tones[0]);
  kit::Delay(10);
  console::SpeakerTone(Tones[1]);
  kit::Delay(10);
  console::SpeakerOff();
  machine::DosExit(0);
}

TEST(Speaker, TonesGoThroughTheTimerPorts) {
  struct Case {
    uint16_t first, second;
    std::vector<uint16_t> control, counts;
    size_t tones;
  };
  // Counts are 1193181 / Hz, low byte first: 600 gives 1988 = 07C4h, 19 gives 62799 = F54Fh. For
  // 18 the quotient is 66287, more than the 16-bit counter holds, so the first tone simply sounds
  // on and one tone is recorded. With 10 and 5 neither call may touch the ports.
  const Case cases[] = {
      {600, 400, {0xB6}, {0xC4, 0x07, 0xA6, 0x0B}, 2},
      {19, 18, {0xB6}, {0x4F, 0xF5}, 1},  // 18 Hz changes nothing
      {0, 1000, {0xB6}, {0xA9, 0x04}, 1},
      {10, 5, {}, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    Tones[0] = c.first;
    Tones[1] = c.second;
    const harness::Result r = harness::Run(vpc::Config{}, TwoTones);
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(PortWrites(r, 0x43), c.control);
    EXPECT_EQ(PortWrites(r, 0x42), c.counts);
    EXPECT_EQ(r.traffic.Tones().size(), c.tones);
    EXPECT_FALSE(r.state.speakerOn);
  }
}

bool UnderNT;

void WaitSomeMs() {
  StartConsole();
  // Set after StartConsole, because opening the console settles this flag from the environment and
  // an earlier value would not last.
  console::RunningUnderNT = UnderNT;
  console::WaitMs(250);
  machine::DosExit(0);
}

TEST(Timing, WaitMsUsesTheKitsDelayExceptUnderNT) {
  for (bool nt : {false, true}) {
    SCOPED_TRACE(nt);
    UnderNT = nt;
    const harness::Result r = harness::Run(vpc::Config{}, WaitSomeMs);
    ASSERT_EQ(r.failure, "");
    const auto waits = r.Calls(0x15, 0x86);
    if (nt) {
      EXPECT_TRUE(waits.empty());
    } else {
      // Interrupt 15h, AH=86h takes microseconds in CX:DX: 250 ms is 250000 = 3D090h, so CX is 3
      // and DX is D090h.
      ASSERT_EQ(waits.size(), 1u);
      EXPECT_EQ(uint32_t(waits[0].in.cx) << 16 | waits[0].in.dx, 250000u);
    }
  }
}

void MeasureAcrossMidnight() {
  StartConsole();
  // Passing 0 yields the time of day itself, in hundredths since midnight.
  const uint32_t start = console::ElapsedHundredths(0);
  kit::Delay(2000);
  const uint32_t elapsed = console::ElapsedHundredths(start);
  // A report holds 16 bits, so each 32-bit time travels as low word, then high word, and the test
  // joins them again.
  Report(0, uint16_t(start));
  Report(1, uint16_t(start >> 16));
  Report(2, uint16_t(elapsed));
  Report(3, uint16_t(elapsed >> 16));
  machine::DosExit(0);
}

TEST(Timing, ElapsedHundredthsAcrossMidnightIsLarge) {
  vpc::Config config;
  config.startTime = {23, 59, 59, 0};
  const harness::Result r = harness::Run(config, MeasureAcrossMidnight);
  ASSERT_EQ(r.failure, "");
  const uint32_t start = Reported(r, 0) | uint32_t(Reported(r, 1)) << 16;
  const uint32_t elapsed = Reported(r, 2) | uint32_t(Reported(r, 3)) << 16;
  EXPECT_GE(start, 8639900u);  // 23:59:59.00 and what start-up took
  EXPECT_LT(start, 8640000u);
  // About one second after midnight: the difference is nearly a day.
  const uint32_t after = start - elapsed;
  // With start 8639900 and a clock of 100 after midnight, elapsed is 8639800, and subtracting it
  // from start gives back the 100. The bounds accept 0.90 to 1.99 seconds.
  EXPECT_GE(after, 90u);
  EXPECT_LT(after, 200u);
}

}  // namespace
}  // namespace console_test
