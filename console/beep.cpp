#include "console/beep.h"

#include "console/environment.h"
#include "console/speaker.h"
#include "console/wait_ms.h"
#include "disk/machine/machine.h"
#include "kit/kit.h"
#include "runtime/variant.h"

namespace console {

namespace {

constexpr uint16_t HighHertz = 600, LowHertz = 400;
constexpr uint16_t HighMs = 50, LowMs = 120;
constexpr uint8_t Bell = 0x07;

// The bell goes straight to the firmware teletype, which is what the kit's
// console driver does with it: the kit's cursor and window are left alone,
// so a console write this interrupt cut into is not disturbed.
void FloppyBeep() {
  if (RunningUnderNT) {
    machine::VideoTeletype(Bell, 0);
    return;
  }
  kit::Sound(HighHertz);
  kit::Delay(HighMs);
  kit::Sound(LowHertz);
  kit::Delay(LowMs);
  kit::NoSound();
}

}  // namespace

void TwoToneBeep() {
  if constexpr (variant::Floppy) {
    FloppyBeep();
  } else {
    SpeakerTone(HighHertz);
    WaitMs(HighMs);
    SpeakerTone(LowHertz);
    WaitMs(LowMs);
    SpeakerOff();
  }
}

}  // namespace console
