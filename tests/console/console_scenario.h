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
#include "tests/harness/report.h"

namespace console_test {

using harness::Report;
using harness::Reported;

// The program's start-up order up to and including OpenConsole.
inline void StartConsole() {
  runtime::StartRuntime();
  kit::StartKit();
  kit::StartMouse();
  console::OpenConsole();
}

// A screen of c in attribute attr, to see which cells a drawing touched.
inline std::vector<uint8_t> FilledScreen(uint8_t c = '.', uint8_t attr = 0x07) {
  return harness::FilledScreen(c, attr);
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
