#include "console/speaker.h"

#include "disk/machine/machine.h"

namespace console {

namespace {

constexpr uint16_t TimerChannel2 = 0x42, TimerControl = 0x43,
                   SpeakerPort = 0x61;
constexpr uint8_t SpeakerBits = 0x03;         // gate of channel 2, speaker data
constexpr uint8_t Channel2SquareWave = 0xB6;  // low then high byte, mode 3
constexpr uint32_t TimerHertz = 1193181;
constexpr uint16_t LowestHertz = 19;  // the divisor fits 16 bits from here

}  // namespace

void SpeakerTone(uint16_t hertz) {
  if (hertz < LowestHertz) return;
  const uint16_t divisor = uint16_t(TimerHertz / hertz);
  const uint8_t gate = machine::PortIn(SpeakerPort);
  if ((gate & SpeakerBits) == 0) {
    machine::PortOut(SpeakerPort, uint8_t(gate | SpeakerBits));
    machine::PortOut(TimerControl, Channel2SquareWave);
  }
  machine::PortOut(TimerChannel2, uint8_t(divisor & 0xFF));
  machine::PortOut(TimerChannel2, uint8_t(divisor >> 8));
}

void SpeakerOff() {
  machine::PortOut(SpeakerPort,
                   uint8_t(machine::PortIn(SpeakerPort) & ~SpeakerBits));
}

}  // namespace console
