// The clock: virtual and deterministic (waits and polls move it on by fixed
// amounts), or the host's own in the front end. The firmware's tick count at
// 40:6Ch and DOS's time of day follow it. Also interrupt 15h 86h (wait).
#pragma once

#include <chrono>
#include <cstdint>

#include "vpc/config.h"
#include "vpc/traffic.h"

namespace vpc {

// What a poll costs in virtual time, in microseconds.
namespace cost {
constexpr uint64_t KeyPoll = 100;    // 16h 01h
constexpr uint64_t KeyWait = 1000;   // one round of 16h 00h on an empty buffer
constexpr uint64_t DosIdle = 1000;   // 28h
constexpr uint64_t TimeQuery = 100;  // 21h 2Ch
constexpr uint64_t TickRead = 100;   // a peek at 40:6Ch
constexpr uint64_t PortRead = 2;     // any port read
}  // namespace cost

struct ClockState {
  ClockMode mode = ClockMode::Virtual;
  uint64_t virtualUs = 0;        // since boot
  uint64_t startHundredths = 0;  // time of day at boot
  std::chrono::steady_clock::time_point hostStart;
  bool refuseWaits = false;
};
extern ClockState clock;

void ResetClock(const Config &config);
// Microseconds since boot.
uint64_t NowUs();
inline uint64_t NowMs() {
  return NowUs() / 1000;
}
// Moves virtual time on by us (a poll's cost); the host clock moves itself.
void Advance(uint64_t us);
// Waits us: virtual time moves on, the host clock sleeps.
void Wait(uint64_t us);
// Time of day in hundredths of a second since midnight.
uint32_t TimeOfDayHundredths();
// Writes the tick count (18.2 per second since midnight) to 40:6Ch.
void UpdateTicks();

// 15h 86h wait CX:DX microseconds; carry set when waits are refused.
void Int15_86(Regs &r);

}  // namespace vpc
