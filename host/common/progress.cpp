// Progress of the pass from the last disk transfer.
#include "host/common/progress.h"

#include <chrono>
#include <cstdio>

#include "disk/machine/pc_facts.h"
#include "vpc/vpc.h"

namespace host::progress {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Every = std::chrono::milliseconds(250);
constexpr int Window = 8;       // samples: the rate over the last two seconds
constexpr uint8_t Read = 0x02;  // the pass reads every source sector
constexpr double MiB = 1024.0 * 1024.0;

struct Sample {
  Clock::time_point at;
  uint64_t done = 0;
};

// The samples form a ring that TakeSample fills. count keeps growing past Window, so it gives both
// the next slot and whether the ring has wrapped. Setting it to 0 is enough to discard old
// samples.
struct ProgressState {
  uint64_t transfersAtWait = 0;  // the pass begins after the last key wait
  Sample samples[Window];
  int count = 0;  // samples taken since the pass began
  std::string text;
};
ProgressState state;

void TakeSample(uint64_t done) {
  const Sample sample{Clock::now(), done};
  state.samples[state.count % Window] = sample;
  ++state.count;
}

double BytesPerSecond() {
  if (state.count < 2) return 0;
  const Sample &newest = state.samples[(state.count - 1) % Window];
  // Up to 8 samples, slot 0 is the oldest. After that it is the slot the next sample will
  // overwrite: with count 11 the newest is in slot 2 and the oldest in slot 3.
  const Sample &oldest =
      state.samples[state.count > Window ? state.count % Window : 0];
  const double seconds =
      std::chrono::duration<double>(newest.at - oldest.at).count();
  if (seconds <= 0) return 0;
  return double(newest.done - oldest.done) * pc::SectorBytes / seconds;
}

std::string Clock3(uint64_t seconds) {
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%u:%02u:%02u", unsigned(seconds / 3600),
                  unsigned(seconds / 60 % 60), unsigned(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%u:%02u", unsigned(seconds / 60),
                  unsigned(seconds % 60));
  return text;
}

}  // namespace

uint64_t Sectors(const Range &r) {
  // An inverted range has no sectors, and Text answers a total of 0 with an empty string.
  if (r.last < r.first) return 0;
  return uint64_t(r.last - r.first + 1) * r.heads * r.sectors;
}

uint64_t SectorsDone(const Range &r, uint16_t c, uint8_t h, uint8_t s) {
  if (c < r.first || c > r.last || h >= r.heads || s < 1 || s > r.sectors)
    return 0;
  // Sector numbers start at 1, so adding s counts the sector itself: first cylinder, head 1,
  // sector 5 of 63 gives 68.
  return (uint64_t(c - r.first) * r.heads + h) * r.sectors + s;
}

std::string Text(uint64_t done, uint64_t total, double bytesPerSecond) {
  if (total == 0) return {};
  std::string text = std::to_string(done * 100 / total) + "%";
  if (bytesPerSecond <= 0) return text;
  char rate[32];
  std::snprintf(rate, sizeof rate, " %.1f MiB/s ", bytesPerSecond / MiB);
  // The subtraction is unsigned, so done must not exceed total; SectorsDone reaches at most
  // Sectors of the same range.
  const double left = double(total - done) * pc::SectorBytes / bytesPerSecond;
  return text + rate + Clock3(uint64_t(left + 0.5)) + " left";
}

void NoteKeyWait() {
  if (!vpc::Booted()) return;
  // Now reports no pass until the count moves on from here. Dropping the samples keeps the waiting
  // time out of the next rate.
  state.transfersAtWait = vpc::CurrentTraffic().lastDiskTransfer.count;
  state.count = 0;
  state.text.clear();
}

std::string Now(const Range &range) {
  if (!vpc::Booted()) return {};
  const vpc::DiskTransferNote &last = vpc::CurrentTraffic().lastDiskTransfer;
  if (last.count == state.transfersAtWait) return state.text;
  if (state.count > 0 &&
      Clock::now() - state.samples[(state.count - 1) % Window].at < Every)
    return state.text;
  // The target's sector is the source's, cylinders shifted by the offset.
  uint16_t cylinder = last.cylinder;
  // A transfer on the target is mapped back to its source cylinder: with an offset of 10, target
  // cylinder 5 counts as 15.
  if (last.drive == range.targetDrive)
    cylinder = uint16_t(cylinder + range.cylinderOffset);
  else if (last.drive != range.drive || last.function != Read)
    return state.text;
  const uint64_t done = SectorsDone(range, cylinder, last.head, last.sector);
  TakeSample(done);
  state.text = Text(done, Sectors(range), BytesPerSecond());
  return state.text;
}

}  // namespace host::progress
