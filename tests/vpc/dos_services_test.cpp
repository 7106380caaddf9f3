// The virtual PC's answer to a subfunction the shared DOS services do not
// give (our DOS for the PCs ends the run there instead).
#include <gtest/gtest.h>

#include "disk/machine/machine.h"
#include "tests/harness/harness.h"
#include "vpc/dos.h"

namespace {

struct NotGiven {
  uint16_t ax;
  void (*service)(vpc::Regs &);
  uint16_t answerAx;
  bool carry;
};

TEST(DosServices, SubfunctionsNotGivenAnswerAsDosDoes) {
  const NotGiven cases[] = {
      {0x3302, vpc::Int21_33, 0x33FF, false},  // AL=FFh, nothing else
      {0x33FE, vpc::Int21_33, 0x33FF, false},
      {0x4400, vpc::Int21_44, 0x0001, true},  // invalid function
      {0x4408, vpc::Int21_44, 0x0001, true},
  };
  for (const NotGiven &c : cases) {
    SCOPED_TRACE(c.ax);
    vpc::Config config;
    config.breakChecking = true;
    harness::Machine m(config);
    vpc::Regs r;
    r.ax = c.ax;
    r.bx = 0x0003;
    r.dx = 0x1200;
    c.service(r);
    EXPECT_EQ(r.ax, c.answerAx);
    EXPECT_EQ(r.carry, c.carry);
    EXPECT_EQ(r.dx, 0x1200);
    EXPECT_EQ(machine::DosGetBreak(), 1);
  }
}

}  // namespace
