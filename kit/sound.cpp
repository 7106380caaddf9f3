// Delays (interrupt 15h 86h, or the timer ticks) and the speaker (timer
// channel 2 through ports 42h, 43h and 61h).
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "kit/kit.h"

namespace kit {

namespace {

using pc::timer::Channel2SquareWave, pc::timer::SpeakerBits,
    pc::timer::SpeakerPort;
constexpr uint16_t TimerControl = pc::timer::ControlPort,
                   TimerChannel2 = pc::timer::Channel2Port;
constexpr uint32_t TimerHertz = pc::timer::ClockHertz;
constexpr uint16_t BiosDataSegment = pc::bda::Segment,
                   TimerTicksOffset = pc::bda::Ticks;
// Waits go to the firmware in pieces of at most this many milliseconds.
constexpr uint16_t PieceMs = 1000;
using pc::timer::MsPerTick;

// Counts timer ticks for a wait the firmware refused, one more than the
// rounded-up count because the first tick comes anywhere between 0 and 55 ms.
// No DOS idle calls here: those mean the program waits for a key.
void WaitTicks(uint16_t ms) {
  const uint16_t ticks =
      uint16_t((uint32_t(ms) + MsPerTick - 1) / MsPerTick + 1);
  const uint16_t start = machine::PeekWord(BiosDataSegment, TimerTicksOffset);
  while (uint16_t(machine::PeekWord(BiosDataSegment, TimerTicksOffset) -
                  start) < ticks) {
  }
}

}  // namespace

// Once the firmware refuses a piece, the rest is counted in timer ticks in
// one go, so that the tick rounding is paid once.
void Delay(uint16_t ms) {
  while (ms != 0) {
    const uint16_t piece = ms < PieceMs ? ms : PieceMs;
    const uint32_t us = uint32_t(piece) * 1000;
    if (machine::BiosWait(uint16_t(us >> 16), uint16_t(us & 0xFFFF))) {
      WaitTicks(ms);
      return;
    }
    ms = uint16_t(ms - piece);
  }
}

// Below 19 Hz the divisor does not fit 16 bits: the lowest tone is given.
void Sound(uint16_t hertz) {
  if (hertz == 0) {
    NoSound();
    return;
  }
  const uint32_t divisor = TimerHertz / hertz;
  const uint16_t count = divisor > 0xFFFF ? 0xFFFF : uint16_t(divisor);
  machine::PortOut(TimerControl, Channel2SquareWave);
  machine::PortOut(TimerChannel2, uint8_t(count & 0xFF));
  machine::PortOut(TimerChannel2, uint8_t(count >> 8));
  machine::PortOut(SpeakerPort,
                   uint8_t(machine::PortIn(SpeakerPort) | SpeakerBits));
}

void NoSound() {
  machine::PortOut(SpeakerPort,
                   uint8_t(machine::PortIn(SpeakerPort) & ~SpeakerBits));
}

}  // namespace kit
