// WaitMs, drvclone only; apart from the timer (timing.cpp), which programs
// without the kit link alone.
#include "console/wait_ms.h"

#include "console/environment.h"
#include "kit/kit.h"

namespace console {

namespace {

// Passes of the inner loop per millisecond under Windows NT, where the
// firmware wait and the timer ticks are unreliable. Not calibrated: a
// 386 to Pentium class machine takes the order of a millisecond for it.
constexpr uint16_t LoopsPerMs = 2000;

// Written on every pass so that the compiler keeps the loop.
volatile uint16_t LoopCounter;

void BusyWait(uint16_t ms) {
  for (uint16_t pass = 0; pass < ms; ++pass)
    for (uint16_t loop = 0; loop < LoopsPerMs; ++loop) LoopCounter = loop;
}

}  // namespace

void WaitMs(uint16_t ms) {
  if (RunningUnderNT)
    BusyWait(ms);
  else
    kit::Delay(ms);
}

}  // namespace console
