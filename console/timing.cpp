// ElapsedHundredths, both programs.
#include "console/timing.h"

#include "disk/machine/machine.h"

namespace console {

uint32_t ElapsedHundredths(uint32_t start) {
  const machine::DosTimeRegs t = machine::DosGetTime();
  // Widened to 32 bits because a day reaches 8639999 hundredths; 01:02:03.04 gives 3723 seconds,
  // then 372304.
  const uint32_t seconds = uint32_t(t.ch) * 3600 + uint32_t(t.cl) * 60 + t.dh;
  const uint32_t now = seconds * 100 + t.dl;
  return now >= start ? now - start : start - now;
}

}  // namespace console
