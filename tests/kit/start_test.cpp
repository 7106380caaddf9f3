// Start-up of the kit on the virtual PC: display class, video segment, rows,
// the attribute under the cursor and the kit's exit handler.
#include <gtest/gtest.h>

#include "tests/kit/kit_scenario.h"

namespace {

using kit_scenario::Reported;

// Common entry of the tests that look at the state right after start-up. It reports before
// anything is written or moved, so the cursor and attribute are those the kit took over. Each
// value has a fixed slot, and a test checks just the slots it is about.
void StartAndReport() {
  kit_scenario::Start();
  kit_scenario::Report(0, uint8_t(kit::Display));
  kit_scenario::Report(1, kit::VideoSegment);
  kit_scenario::Report(2, kit::ScreenRowsMinusOne);
  kit_scenario::Report(3, kit::CurrentAttr);
  kit_scenario::Report(4, kit::WhereX());
  kit_scenario::Report(5, kit::WhereY());
  kit_scenario::Report(6, kit::WindowBottom);
  runtime::Stop(0);
}

// The two VGA rows differ in the mode alone: mode 7 puts the text at B000h, mode 3 at B800h. The
// segment therefore has to follow the mode, not the display class.
TEST(StartTest, DetectsTheDisplay) {
  struct Case {
    vpc::DisplayClass display;
    uint8_t mode;
    kit::DisplayClass expected;
    uint16_t segment;
  };
  const Case cases[] = {
      {vpc::DisplayClass::Vga, 3, kit::DisplayClass::Vga, 0xB800},
      {vpc::DisplayClass::Vga, 7, kit::DisplayClass::Vga, 0xB000},
      {vpc::DisplayClass::Mcga, 3, kit::DisplayClass::Mcga, 0xB800},
      {vpc::DisplayClass::Ega, 3, kit::DisplayClass::Ega, 0xB800},
      {vpc::DisplayClass::Cga, 3, kit::DisplayClass::Cga, 0xB800},
      {vpc::DisplayClass::Mda, 7, kit::DisplayClass::Mda, 0xB000},
  };
  for (const Case &c : cases) {
    vpc::Config config;
    config.video.display = c.display;
    config.video.mode = c.mode;
    const harness::Result result = harness::Run(config, StartAndReport);
    ASSERT_EQ(result.failure, "") << int(c.display);
    EXPECT_EQ(Reported(result, 0), uint8_t(c.expected)) << int(c.display);
    EXPECT_EQ(Reported(result, 1), c.segment) << int(c.display);
  }
}

TEST(StartTest, RowsFromTheFirmwareDataArea) {
  struct Case {
    uint8_t rowsMinusOne, expected;
  };
  // A zero in the data area does not mean a one-row screen; the kit falls back on 24, the usual 25
  // rows.
  for (const Case c : {Case{24, 24}, Case{0, 24}, Case{42, 42}}) {
    vpc::Config config;
    config.video.rowsMinusOne = c.rowsMinusOne;
    const harness::Result result = harness::Run(config, StartAndReport);
    ASSERT_EQ(result.failure, "");
    EXPECT_EQ(Reported(result, 2), c.expected);
    // The reported row count is that of the last row counted from 0, while windows count from 1:
    // 42 gives a bottom of 43.
    EXPECT_EQ(Reported(result, 6), c.expected + 1);  // the window's bottom
  }
}

TEST(StartTest, TakesTheAttributeAndTheCursorFromTheScreen) {
  vpc::Config config;
  config.video.screen = kit_scenario::FilledScreen();
  // A cell is a character byte followed by its attribute byte. Row 4, column 9 is cell 329, so its
  // attribute is at byte 659. The other cells keep 07h, so 4Eh can only come from the cell under
  // the cursor.
  config.video.screen[(4 * 80 + 9) * 2 + 1] = 0x4E;
  config.video.cursorColumn = 9;
  config.video.cursorRow = 4;
  const harness::Result result = harness::Run(config, StartAndReport);
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(Reported(result, 3), 0x4E);
  // The configured cursor counts from 0 and the kit from 1, so column 9 and row 4 become 10 and 5.
  EXPECT_EQ(Reported(result, 4), 10);
  EXPECT_EQ(Reported(result, 5), 5);
}

// The kit's exit handler puts the hardware cursor back at the kit's.
TEST(StartTest, ExitLeavesTheHardwareCursorAtTheKitCursor) {
  const harness::Result result = harness::Run(vpc::Config{}, [] {
    kit_scenario::Start();
    kit::GotoXY(30, 12);
    // Moves the hardware cursor without telling the kit, so the two disagree at exit. Without the
    // handler the cursor would be left in the top left corner.
    machine::VideoSetCursorPos(0, 0, 0);
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(result.cursor().column, 30);
  EXPECT_EQ(result.cursor().row, 12);
}

}  // namespace
