// The clock and the firmware wait.
#include "vpc/clock.h"

#include <ctime>
#include <thread>

#include "vpc/memory.h"

namespace vpc {

// Keeps the PC's time as a time of day at boot plus the microseconds elapsed since, which come
// from a counter in virtual mode and from the host's steady clock otherwise. The time of day and
// the tick count in memory are both derived from that sum. ResetClock fills the shared state and
// must run first.
ClockState clock;

namespace {

constexpr uint64_t HundredthsPerDay = 8640000;
constexpr uint64_t TicksPerDay = 0x1800B0;  // the firmware's day

uint64_t HostTimeOfDayHundredths() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      now.time_since_epoch())
                      .count() %
                  1000;
  // 08:30:15.257 gives 2880000 + 180000 + 1500 + 25 = 3061525.
  return uint64_t(local.tm_hour * 360000 + local.tm_min * 6000 +
                  local.tm_sec * 100 + ms / 10);
}

}  // namespace

void ResetClock(const Config &config) {
  clock.mode = config.clock;
  clock.virtualUs = 0;
  clock.refuseWaits = config.biosWaitRefused;
  clock.hostStart = std::chrono::steady_clock::now();
  const TimeOfDay &t = config.startTime;
  clock.startHundredths = config.clock == ClockMode::Host
                              ? HostTimeOfDayHundredths()
                              : uint64_t(t.hours) * 360000 + t.minutes * 6000 +
                                    t.seconds * 100 + t.hundredths;
  // Comes last, since the ticks are worked out from the mode, start time and host start set above.
  UpdateTicks();
}

uint64_t NowUs() {
  if (clock.mode == ClockMode::Virtual) return clock.virtualUs;
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - clock.hostStart)
                      .count());
}

void Advance(uint64_t us) {
  if (clock.mode != ClockMode::Virtual) return;
  clock.virtualUs += us;
  UpdateTicks();
}

void Wait(uint64_t us) {
  if (clock.mode == ClockMode::Virtual) return Advance(us);
  std::this_thread::sleep_for(std::chrono::microseconds(us));
  UpdateTicks();
}

uint32_t TimeOfDayHundredths() {
  // Wraps at midnight: a start of 8639999 with 20000 us elapsed gives 1.
  return uint32_t((clock.startHundredths + NowUs() / 10000) % HundredthsPerDay);
}

void UpdateTicks() {
  // Ticks since midnight: hundredths * ClockHertz / 65536 / 100, kept exact
  // from microseconds so that a tick falls every 54925 us.
  const uint64_t us = clock.startHundredths * 10000 + NowUs();
  // Multiplying before dividing keeps the fraction of a tick; a day's product, about 10^17, fits
  // 64 bits.
  const uint64_t ticks =
      us * pc::timer::ClockHertz / 65536 / 1000000 % TicksPerDay;
  WriteWord(bda::Segment, bda::Ticks, uint16_t(ticks));
  WriteWord(bda::Segment, bda::Ticks + 2, uint16_t(ticks >> 16));
}

void Int15_86(Regs &r) {
  if (clock.refuseWaits) {
    r.carry = true;
    r.ax = 0x8600;  // AH 86h: function not supported
    return;
  }
  // CX = 1 and DX = 86A0h wait 100000 us.
  Wait(uint64_t(r.cx) << 16 | r.dx);
  r.carry = false;
}

}  // namespace vpc
