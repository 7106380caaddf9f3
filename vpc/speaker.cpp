// Timer channel 2 and the speaker gate.
#include "vpc/speaker.h"

#include "vpc/clock.h"
#include "vpc/vpc.h"

namespace vpc {

// Turns port writes into tone entries of the traffic record. Writes to the control and data ports
// build a divisor, port 61h holds the gate, and after each completed change Update compares the
// wanted state with the running tone. An entry is recorded when its tone starts and gets its
// length only in CloseTone, so a tone still sounding has to be closed before its length is read.
SpeakerState speaker;

namespace {

bool GateOn() {
  return (speaker.port61 & pc::timer::SpeakerBits) == pc::timer::SpeakerBits;
}

void StartTone() {
  speaker.sounding = true;
  speaker.startUs = NowUs();
  Traffic &traffic = CurrentTraffic();
  Entry e;
  e.kind = Entry::Kind::Tone;
  e.divisor = speaker.divisor;
  // A divisor of 0 counts as 65536, as on the timer chip: 1193182 / 65536 gives 18 Hz, while a
  // divisor of 1193 gives 1000 Hz.
  e.hertz = TimerHz / (speaker.divisor ? speaker.divisor : 0x10000);
  e.startMs = speaker.startUs / 1000;
  // Record stores nothing when recording is off or the limit is reached. Comparing sizes detects
  // that, and SIZE_MAX then marks a tone without an entry.
  const size_t before = traffic.entries.size();
  traffic.Record(e);
  speaker.entry = traffic.entries.size() > before ? before : SIZE_MAX;
}

// Starts, ends or changes the tone after a change of gate or divisor.
void Update() {
  const bool on = GateOn() && speaker.loaded;
  if (speaker.sounding) {
    Traffic &traffic = CurrentTraffic();
    // Writing the same gate bits or divisor again keeps one continuous entry; a new divisor closes
    // it and opens another.
    const bool same = speaker.entry < traffic.entries.size() &&
                      traffic.entries[speaker.entry].divisor == speaker.divisor;
    if (on && same) return;
    CloseTone();
  }
  if (on) StartTone();
}

}  // namespace

void ResetSpeaker(const Config &) {
  speaker = {};
}

void CloseTone() {
  if (!speaker.sounding) return;
  speaker.sounding = false;
  Traffic &traffic = CurrentTraffic();
  if (speaker.entry < traffic.entries.size())
    traffic.entries[speaker.entry].lengthMs =
        (NowUs() - speaker.startUs) / 1000;
  speaker.entry = SIZE_MAX;
}

void SpeakerOut(uint16_t port, uint8_t value) {
  switch (port) {
    case pc::timer::ControlPort:
      if ((value & 0xC0) != 0x80) return;  // another channel
      if ((value & 0x30) == 0) return;     // latch command
      // B6h, for example, selects mode 3, low byte first. Clearing loaded makes Update end a
      // sounding tone until a new count is complete.
      speaker.accessMode = (value >> 4) & 3;
      speaker.highNext = speaker.accessMode == 2;
      speaker.loaded = false;
      break;
    case pc::timer::Channel2Port:
      // A count being written leaves the old one running until complete.
      if (speaker.accessMode == 3 && !speaker.highNext) {
        speaker.lowByte = value;
        speaker.highNext = true;
        return;
      }
      if (speaker.accessMode == 1) {
        speaker.divisor = value;
      } else {
        // In mode 3, A9h followed by 04h gives 04A9h, or 1193. highNext then falls back to false,
        // so the next pair starts with its low byte.
        const uint8_t low = speaker.accessMode == 3 ? speaker.lowByte : 0;
        speaker.divisor = uint16_t(value << 8 | low);
        speaker.highNext = speaker.accessMode == 2;
      }
      speaker.loaded = true;
      break;
    case pc::timer::SpeakerPort:
      speaker.port61 = value;
      break;
  }
  Update();
}

uint8_t SpeakerIn(uint16_t port) {
  if (port == pc::timer::SpeakerPort) return speaker.port61;
  return uint8_t(speaker.divisor);  // 42h: the count, roughly
}

}  // namespace vpc
