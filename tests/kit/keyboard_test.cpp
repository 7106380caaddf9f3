// Keys and mouse buttons through the kit on the virtual PC.
#include <gtest/gtest.h>

#include "tests/kit/kit_scenario.h"

namespace {

using kit_scenario::Reported;

// Each test hands harness::Run a key script and an entry that runs as the program on the virtual
// PC. The entry stores what it saw in numbered report words, ends itself with runtime::Stop, and
// the test then compares those words with the expected ones. A failed run is ruled out first,
// since the reports mean nothing without a completed entry. Start has to come before the other kit
// calls, and a test that wants clicks also starts the mouse and switches its events on.
TEST(KeyboardTest, ExtendedKeyGivesZeroThenItsScanCode) {
  vpc::Config config;
  config.keyScript = "{F1}a";
  const harness::Result result = harness::Run(config, [] {
    kit_scenario::Start();
    kit_scenario::Report(0, uint8_t(kit::ReadKey()));
    kit_scenario::Report(1, kit::KeyPressed());  // the scan code waits
    kit_scenario::Report(2, uint8_t(kit::ReadKey()));
    kit_scenario::Report(3, uint8_t(kit::ReadKey()));
    kit_scenario::Report(4, kit::KeyPressed());
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(Reported(result, 0), 0x00);
  EXPECT_EQ(Reported(result, 1), 1);
  EXPECT_EQ(Reported(result, 2), 0x3B);
  EXPECT_EQ(Reported(result, 3), 'a');
  EXPECT_EQ(Reported(result, 4), 0);
  // Three ReadKey calls cost two firmware reads: F1 comes as one word, whose zero byte is returned
  // first and whose scan code 3Bh is kept for the next call.
  EXPECT_EQ(result.Calls(0x16, 0x00).size(), 2u);  // one read per key
}

TEST(KeyboardTest, ReadKeyOrButtonGivesWholeKeyWordsAndTheLeftButton) {
  vpc::Config config;
  config.mouse.present = true;
  config.keyScript = "{F3}{Wait 3}{Click}{Wait 3}n";
  const harness::Result result = harness::Run(config, [] {
    kit_scenario::Start();
    kit::StartMouse();
    kit::MouseEventsOn(0x7F);
    kit_scenario::Report(0, kit::ReadKeyOrButton());
    kit_scenario::Report(1, kit::ReadKeyOrButton());
    kit_scenario::Report(2, kit::MouseButtonPending());
    kit_scenario::Report(3, kit::ReadKeyOrButton());
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  // The scan code is in the high byte and the character in the low one, so F3 is 3Dh with
  // character 0. Unlike ReadKey, one call returns both halves.
  EXPECT_EQ(Reported(result, 0), 0x3D00);
  EXPECT_EQ(Reported(result, 1), kit::LeftButtonKey);
  EXPECT_EQ(Reported(result, 2), 0);
  EXPECT_EQ(Reported(result, 3), 0x316E);
  EXPECT_FALSE(result.Calls(0x28).empty());  // idle while waiting
}

// The long wait keeps x out of the way, so the click is all there is to read. Had the poll lost
// it, the read would return the key word of x instead of LeftButtonKey.
TEST(KeyboardTest, ButtonPressWaitsUntilRead) {
  vpc::Config config;
  config.mouse.present = true;
  config.keyScript = "{Click}{Wait 1000}x";
  const harness::Result result = harness::Run(config, [] {
    kit_scenario::Start();
    kit::StartMouse();
    kit::MouseEventsOn(0x7F);
    kit::KeyPressed();  // the poll that delivers the click
    kit_scenario::Report(0, kit::MouseButtonPending());
    kit_scenario::Report(1, kit::ReadKeyOrButton());
    kit_scenario::Report(2, kit::MouseButtonPending());
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(Reported(result, 0), 1);
  EXPECT_EQ(Reported(result, 1), kit::LeftButtonKey);
  EXPECT_EQ(Reported(result, 2), 0);
}

// Without events switched on, a click is not seen: only the key comes back.
TEST(KeyboardTest, ClicksAreNotSeenWithEventsOff) {
  vpc::Config config;
  config.mouse.present = true;
  config.keyScript = "{Click}{Wait 3}y";
  const harness::Result result = harness::Run(config, [] {
    kit_scenario::Start();
    kit::StartMouse();
    kit_scenario::Report(0, kit::ReadKeyOrButton());
    kit_scenario::Report(1, kit::MouseButtonPending());
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  // Scan code 15h with 'y' (79h). The click comes first in the script, so a kit that noticed it
  // would have returned LeftButtonKey here.
  EXPECT_EQ(Reported(result, 0), 0x1579);
  EXPECT_EQ(Reported(result, 1), 0);
}

}  // namespace
