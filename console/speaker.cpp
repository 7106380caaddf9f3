#include "console/speaker.h"

#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "kit/kit.h"

namespace console {

namespace {

using pc::timer::Channel2SquareWave, pc::timer::SpeakerBits,
    pc::timer::SpeakerPort;
constexpr uint16_t TimerChannel2 = pc::timer::Channel2Port,
                   TimerControl = pc::timer::ControlPort;
// 1193181, the clock rounded down: the divisors these tones have always had.
constexpr uint32_t TimerHertz = 1193181;
constexpr uint16_t LowestHertz = 19;  // the divisor fits 16 bits from here

}  // namespace

void SpeakerTone(uint16_t hertz) {
  if (hertz < LowestHertz) return;
  // At 19 Hz the quotient is 62799; at 18 Hz it would be 66287, too large for 16 bits.
  const uint16_t divisor = uint16_t(TimerHertz / hertz);
  const uint8_t gate = machine::PortIn(SpeakerPort);
  if ((gate & SpeakerBits) == 0) {
    machine::PortOut(SpeakerPort, uint8_t(gate | SpeakerBits));
    machine::PortOut(TimerControl, Channel2SquareWave);
  }
  // The low byte goes first, then the high one: 1000 Hz gives 1193 (04A9h), sent as A9h, 04h.
  machine::PortOut(TimerChannel2, uint8_t(divisor & 0xFF));
  machine::PortOut(TimerChannel2, uint8_t(divisor >> 8));
}

// The same port 61h bits as the kit's speaker-off.
void SpeakerOff() {
  kit::NoSound();
}

}  // namespace console
