// The speaker: tones from timer channel 2 and the gate bits of port 61h.
#include <gtest/gtest.h>

#include "disk/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

void Load(uint16_t divisor) {
  // 0xB6 selects channel 2, low byte then high byte, square wave, so the two data writes must
  // follow in that order.
  machine::PortOut(0x43, 0xB6);
  machine::PortOut(0x42, uint8_t(divisor));
  machine::PortOut(0x42, uint8_t(divisor >> 8));
}

void Gate(bool on) {
  // Read first, so that only bits 0 and 1 change and the rest go back as they were.
  const uint8_t v = machine::PortIn(0x61);
  machine::PortOut(0x61, on ? uint8_t(v | 3) : uint8_t(v & ~3));
}

void WaitMs(uint32_t ms) {
  const uint32_t us = ms * 1000;
  // Microseconds go in as high and low words: 150 ms is 150000, passed as 2 and 18928.
  machine::BiosWait(uint16_t(us >> 16), uint16_t(us));
}

TEST(Speaker, ToneLastsWhileTheGateIsOpen) {
  harness::Machine m(vpc::Config{});
  WaitMs(20);
  Load(1193);
  Gate(true);
  WaitMs(150);
  Gate(false);
  const auto tones = m.traffic().Tones();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].hertz, 1000u);
  EXPECT_EQ(tones[0].divisor, 1193);
  EXPECT_EQ(tones[0].startMs, 20u);
  EXPECT_EQ(tones[0].lengthMs, 150u);
}

TEST(Speaker, NewDivisorWhileSoundingStartsANewTone) {
  harness::Machine m(vpc::Config{});
  Load(2386);
  Gate(true);
  WaitMs(50);
  // The gate stays open, so the new divisor alone must end the first tone at 50 ms.
  Load(1193);
  WaitMs(30);
  Gate(false);
  const auto tones = m.traffic().Tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hertz, 500u);
  EXPECT_EQ(tones[0].lengthMs, 50u);
  EXPECT_EQ(tones[1].hertz, 1000u);
  EXPECT_EQ(tones[1].lengthMs, 30u);
}

TEST(Speaker, GateWithoutACountIsSilentAndAToneLeftOnEndsWithTheRun) {
  harness::Machine m(vpc::Config{});
  Gate(true);
  EXPECT_TRUE(m.traffic().Tones().empty());
  Load(0);  // 65536: the lowest tone
  WaitMs(40);
  EXPECT_TRUE(vpc::CurrentState().speakerOn);
  vpc::Settle();
  const auto tones = m.traffic().Tones();
  ASSERT_EQ(tones.size(), 1u);
  // The timer's 1193182 Hz over 65536 is about 18.2, expected here in whole hertz.
  EXPECT_EQ(tones[0].hertz, 18u);
  EXPECT_EQ(tones[0].lengthMs, 40u);
}

}  // namespace
