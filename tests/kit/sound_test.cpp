// Delays and the speaker through the kit on the virtual PC.
#include <gtest/gtest.h>

#include "tests/kit/kit_scenario.h"
#include "vpc/vpc.h"

namespace {

using kit_scenario::Reported;

// The entry runs in the harness's child, where the virtual PC is at hand.
uint16_t DelayMs;

// Takes its argument from DelayMs, because an entry has no parameters; a test must set it before
// harness::Run. The time is measured on the virtual PC's clock, not the host's, and start-up lies
// outside the measured span.
void TimedDelay() {
  kit_scenario::Start();
  const uint64_t before = vpc::CurrentState().clockMs;
  kit::Delay(DelayMs);
  const uint64_t elapsed = vpc::CurrentState().clockMs - before;
  // A report word has 16 bits, so this holds for delays below 65536 ms.
  kit_scenario::Report(0, uint16_t(elapsed));
  runtime::Stop(0);
}

TEST(SoundTest, DelayWaitsThroughTheFirmwareInPieces) {
  DelayMs = 2500;
  const harness::Result result = harness::Run(vpc::Config{}, TimedDelay);
  ASSERT_EQ(result.failure, "");
  EXPECT_GE(Reported(result, 0), 2500);
  EXPECT_LT(Reported(result, 0), 2600);
  // INT 15h function 86h takes microseconds in CX:DX. The 2500 ms are split into 1000 + 1000 +
  // 500, which gives 0F4240h twice and then 07A120h.
  const auto waits = result.Calls(0x15, 0x86);
  ASSERT_EQ(waits.size(), 3u);
  for (int i = 0; i < 2; ++i) {  // 1000000 us
    EXPECT_EQ(waits[i].in.cx, 0x000F);
    EXPECT_EQ(waits[i].in.dx, 0x4240);
  }
  EXPECT_EQ(waits[2].in.cx, 0x0007);  // 500000 us
  EXPECT_EQ(waits[2].in.dx, 0xA120);
}

TEST(SoundTest, RefusedWaitFallsBackOnTimerTicks) {
  // 50 ms fits in one firmware wait, while 1500 ms would need two. The single call expected for
  // both shows that after the first refusal the rest is not asked for again.
  for (uint16_t ms : {uint16_t(50), uint16_t(1500)}) {
    DelayMs = ms;
    vpc::Config config;
    config.biosWaitRefused = true;
    const harness::Result result = harness::Run(config, TimedDelay);
    ASSERT_EQ(result.failure, "") << ms;
    EXPECT_GE(Reported(result, 0), ms);
    // A timer tick lasts about 55 ms, so two of them stay under the margin of 120.
    EXPECT_LT(Reported(result, 0), ms + 120);              // two ticks at most
    EXPECT_EQ(result.Calls(0x15, 0x86).size(), 1u) << ms;  // asked once
  }
}

TEST(SoundTest, SoundAndNoSoundMakeOneTone) {
  const harness::Result result = harness::Run(vpc::Config{}, [] {
    kit_scenario::Start();
    kit::Sound(600);
    kit::Delay(50);
    kit::NoSound();
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  const auto tones = result.traffic.Tones();
  ASSERT_EQ(tones.size(), 1u);
  // With the PC timer's clock of about 1193180 Hz the division gives 1988, or 07C4h, which sounds
  // at 600 Hz again after rounding down.
  EXPECT_EQ(tones[0].divisor, pc::timer::ClockHertz / 600);
  EXPECT_EQ(tones[0].hertz, 600u);
  EXPECT_GE(tones[0].lengthMs, 50u);
  EXPECT_LT(tones[0].lengthMs, 60u);
  EXPECT_FALSE(result.state.speakerOn);

  // Control word, divisor low then high byte.
  std::vector<uint16_t> written;
  for (const vpc::Entry &e : result.traffic.entries)
    if (e.kind == vpc::Entry::Kind::PortOut &&
        (e.port == 0x43 || e.port == 0x42))
      written.push_back(e.value);
  const uint16_t divisor = pc::timer::ClockHertz / 600;
  // B6h selects timer channel 2, low byte then high byte, square wave; C4h and 07h follow. The
  // comparison covers the whole list, so a further write to either port, for instance from
  // NoSound, would fail the test.
  EXPECT_EQ(written, (std::vector<uint16_t>{0xB6, uint16_t(divisor & 0xFF),
                                            uint16_t(divisor >> 8)}));
}

}  // namespace
