// Shared pieces of the console tests: the start-up order up to OpenConsole,
// values an entry reports through spare words of the firmware's
// communication area, and parameters set before a run (each run forks, so
// the child sees what the test set).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console_setup.h"
#include "disk/machine/machine.h"
#include "kit/kit.h"
#include "runtime/runtime.h"
#include "tests/harness/harness.h"

namespace console_test {

constexpr uint16_t ReportSegment = 0x0050;

inline void Report(uint8_t slot, uint16_t value) {
  machine::PokeWord(ReportSegment, uint16_t(slot * 2), value);
}
inline uint16_t Reported(const harness::Result &r, uint8_t slot) {
  return r.Word(ReportSegment, uint16_t(slot * 2));
}

// The program's start-up order up to and including OpenConsole.
inline void StartConsole() {
  runtime::StartRuntime();
  kit::StartKit();
  kit::StartMouse();
  console::OpenConsole();
}

// A screen of c in attribute attr, to see which cells a drawing touched.
inline std::vector<uint8_t> FilledScreen(uint8_t c = '.', uint8_t attr = 0x07) {
  std::vector<uint8_t> screen;
  for (int i = 0; i < 80 * 25; ++i) {
    screen.push_back(c);
    screen.push_back(attr);
  }
  return screen;
}

// Interrupt 21h calls with AH ah and AL al, in order.
inline std::vector<vpc::Entry> DosCalls(const harness::Result &r, uint8_t ah,
                                        int al = -1) {
  std::vector<vpc::Entry> calls;
  for (const vpc::Entry &e : r.Calls(0x21, ah))
    if (al < 0 || e.in.al() == al) calls.push_back(e);
  return calls;
}

// Port writes of port, values only.
inline std::vector<uint16_t> PortWrites(const harness::Result &r,
                                        uint16_t port) {
  std::vector<uint16_t> values;
  for (const vpc::Entry &e : r.traffic.Ports(port))
    if (e.kind == vpc::Entry::Kind::PortOut) values.push_back(e.value);
  return values;
}

}  // namespace console_test
