// The recorded traffic and its filters.
#include "vpc/traffic.h"

namespace vpc {

// Stores entries in the order Record receives them and answers queries with copies of the matching
// ones. Once the limit is reached the oldest entries stay and new ones only raise dropped, so a
// caller that needs its entry's index must compare the size before and after.
void Traffic::Record(const Entry &entry) {
  if (!enabled) return;
  if (entries.size() >= limit) {
    ++dropped;
    return;
  }
  entries.push_back(entry);
}

void Traffic::Clear() {
  // The settings and the last disk transfer note are kept.
  entries.clear();
  dropped = 0;
}

std::vector<Entry> Traffic::Calls(uint8_t interrupt, int ah) const {
  std::vector<Entry> found;
  for (const Entry &e : entries) {
    if (e.kind != Entry::Kind::Call || e.interrupt != interrupt) continue;
    // For interrupt 33h, ah 0Ch matches AX 000Ch, whose high byte is 0.
    const int function = interrupt == 0x33 ? e.in.ax : e.in.ah();
    if (ah >= 0 && function != ah) continue;
    found.push_back(e);
  }
  return found;
}

std::vector<Entry> Traffic::Ports(uint16_t port) const {
  std::vector<Entry> found;
  for (const Entry &e : entries) {
    const bool isPort =
        e.kind == Entry::Kind::PortIn || e.kind == Entry::Kind::PortOut;
    if (isPort && e.port == port) found.push_back(e);
  }
  return found;
}

std::vector<Entry> Traffic::Of(Entry::Kind kind) const {
  std::vector<Entry> found;
  for (const Entry &e : entries)
    if (e.kind == kind) found.push_back(e);
  return found;
}

size_t Traffic::Count(Entry::Kind kind) const {
  size_t n = 0;
  for (const Entry &e : entries) n += e.kind == kind;
  return n;
}

}  // namespace vpc
