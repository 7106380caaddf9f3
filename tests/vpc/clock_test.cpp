// The virtual clock: waits move it, DOS's time and the firmware's ticks
// follow it.
#include <gtest/gtest.h>

#include "disk/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

// The count is a 32-bit value kept as two words, the low one at 40:6C and the high one at 40:6E.
uint32_t Ticks() {
  return uint32_t(machine::PeekWord(0x40, 0x6C)) |
         uint32_t(machine::PeekWord(0x40, 0x6E)) << 16;
}

TEST(Clock, TimeOfDayStartsAsConfiguredAndWaitsMoveIt) {
  vpc::Config config;
  config.startTime = {13, 45, 30, 50};
  harness::Machine m(config);
  machine::DosTimeRegs t = machine::DosGetTime();
  EXPECT_EQ(t.ch, 13);
  EXPECT_EQ(t.cl, 45);
  EXPECT_EQ(t.dh, 30);
  EXPECT_EQ(t.dl, 50);
  EXPECT_FALSE(machine::BiosWait(0x000F, 0x4240));  // 1 s
  t = machine::DosGetTime();
  EXPECT_EQ(t.dh, 31);
  // A wait of one whole second leaves the hundredths at 50.
  EXPECT_EQ(t.dl, 50);
  EXPECT_EQ(vpc::CurrentState().clockMs, 1000u);
}

TEST(Clock, TicksFollowTheTimeOfDay) {
  vpc::Config config;
  config.startTime = {8, 0, 0, 0};
  harness::Machine m(config);
  // 8 h x 3600 s x 1193182 / 65536 ticks a second.
  const uint32_t start = Ticks();
  // The exact quotient is about 524347.55, so the fraction is dropped.
  EXPECT_EQ(start, 524347u);
  machine::BiosWait(0x0098, 0x9680);  // 10 s
  const uint32_t later = Ticks();
  // Ten seconds are 182.07 ticks, so the difference is 182, or 183 if a tick boundary falls in
  // between.
  EXPECT_GE(later - start, 182u);
  EXPECT_LE(later - start, 183u);
}

TEST(Clock, DayWrapsAtMidnight) {
  vpc::Config config;
  config.startTime = {23, 59, 59, 99};
  harness::Machine m(config);
  // 20000 microseconds are two hundredths: 23:59:59.99 becomes 00:00:00.01.
  machine::BiosWait(0, 20000);
  const machine::DosTimeRegs t = machine::DosGetTime();
  EXPECT_EQ(t.ch, 0);
  EXPECT_EQ(t.cl, 0);
  EXPECT_EQ(t.dh, 0);
  EXPECT_EQ(t.dl, 1);
}

TEST(Clock, PollsMoveVirtualTimeSoThatTickLoopsEnd) {
  harness::Machine m(vpc::Config{});
  const uint32_t start = Ticks();
  // Nothing here waits, so only the reads can move the clock; the limit turns a stuck clock into a
  // failure instead of a hang.
  int polls = 0;
  while (Ticks() - start < 2 && polls < 100000) ++polls;
  EXPECT_LT(polls, 100000);
}

TEST(Clock, RefusedWaitSetsCarryAndLeavesTime) {
  vpc::Config config;
  config.biosWaitRefused = true;
  harness::Machine m(config);
  EXPECT_TRUE(machine::BiosWait(0x000F, 0x4240));
  EXPECT_EQ(vpc::CurrentState().clockMs, 0u);
}

}  // namespace
