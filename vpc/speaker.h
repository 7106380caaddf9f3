// The speaker: timer channel 2 (ports 42h data, 43h control) and the gate
// and data bits 0-1 of port 61h. A tone sounds while both bits are set and a
// divisor is loaded; it is recorded as 1193182 / divisor Hz with its start
// and length in virtual milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disk/machine/pc_facts.h"
#include "vpc/config.h"

namespace vpc {

struct SpeakerState {
  uint8_t port61 = 0;
  uint8_t accessMode = 3;  // control bits 5-4: 1 low, 2 high, 3 low then high
  bool highNext = false;   // the next 42h write is the high byte
  uint8_t lowByte = 0;     // low byte of a count being written
  uint16_t divisor = 0;
  bool loaded = false;
  bool sounding = false;
  uint64_t startUs = 0;
  size_t entry = SIZE_MAX;  // the tone's traffic entry
};
extern SpeakerState speaker;

constexpr uint32_t TimerHz = pc::timer::ClockHertz;

void ResetSpeaker(const Config &config);
void SpeakerOut(uint16_t port, uint8_t value);
uint8_t SpeakerIn(uint16_t port);
// Ends a tone still sounding (at the end of a run), fixing its length.
void CloseTone();

}  // namespace vpc
