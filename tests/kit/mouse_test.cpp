// The kit's mouse services on the virtual PC: detection, the show/hide
// bookkeeping and the exit handler.
#include <gtest/gtest.h>

#include <vector>

#include "tests/kit/kit_scenario.h"

namespace {

using kit_scenario::Reported;

// Mouse driver calls of one function (AX; AH is 0 for all of them).
std::vector<vpc::Entry> MouseCalls(const harness::Result &result,
                                   uint16_t function) {
  std::vector<vpc::Entry> calls;
  for (const vpc::Entry &e : result.Calls(0x33))
    if (e.in.ax == function) calls.push_back(e);
  return calls;
}

void StartShowAndStop() {
  kit_scenario::Start();
  kit::StartMouse();
  kit_scenario::Report(0, kit::MouseInstalled);
  kit_scenario::Report(1, kit::MouseButtons);
  kit::MouseEventsOn(0x7F);
  kit::MouseShow();
  kit::MouseShow();  // shown already: no second call
  kit_scenario::Report(2, kit::MouseCursorShown);
  runtime::Stop(6);
}

TEST(MouseTest, ExitHandlerSwitchesEventsOffAndHidesTheCursor) {
  vpc::Config config;
  config.mouse.present = true;
  config.mouse.buttons = 3;
  const harness::Result result = harness::Run(config, StartShowAndStop);
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(result.exitCode, 6);
  EXPECT_EQ(Reported(result, 0), 1);
  EXPECT_EQ(Reported(result, 1), 3);
  EXPECT_EQ(Reported(result, 2), 1);
  EXPECT_EQ(MouseCalls(result, 0x00).size(), 1u);
  EXPECT_EQ(MouseCalls(result, 0x01).size(), 1u);
  EXPECT_EQ(MouseCalls(result, 0x02).size(), 1u);
  const auto handlers = MouseCalls(result, 0x0C);
  ASSERT_EQ(handlers.size(), 2u);
  EXPECT_EQ(handlers[0].in.cx, 0x7F);
  EXPECT_EQ(handlers[1].in.cx, 0);
  EXPECT_EQ(result.state.mouseCursorLevel, -1);
  EXPECT_FALSE(result.state.mouseHandlerInstalled);
}

TEST(MouseTest, WithoutAMouseNothingReachesTheDriver) {
  const harness::Result result = harness::Run(vpc::Config{}, StartShowAndStop);
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(Reported(result, 0), 0);
  EXPECT_EQ(Reported(result, 2), 0);
  // Only the reset that looked for the driver.
  EXPECT_EQ(result.Calls(0x33).size(), 1u);
  EXPECT_EQ(MouseCalls(result, 0x00).size(), 1u);
}

TEST(MouseTest, DetectTakesTheStateAgainFromTheReset) {
  vpc::Config config;
  config.mouse.present = true;
  const harness::Result result = harness::Run(config, [] {
    kit_scenario::Start();
    kit::StartMouse();
    kit::MouseShow();
    kit::MouseDetect();  // the reset hides the driver's cursor
    kit_scenario::Report(0, kit::MouseInstalled);
    kit_scenario::Report(1, kit::MouseCursorShown);
    kit::MouseHide();  // nothing to hide
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(Reported(result, 0), 1);
  EXPECT_EQ(Reported(result, 1), 0);
  EXPECT_EQ(MouseCalls(result, 0x02).size(), 0u);
  EXPECT_EQ(result.state.mouseCursorLevel, -1);
}

}  // namespace
