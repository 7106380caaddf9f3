// Interrupt 2Fh.
#include "vpc/multiplex.h"

namespace vpc {

namespace {
struct MultiplexState {
  uint8_t windows = 0, share = 0;
} multiplex;
}  // namespace

void ResetMultiplex(const Config &config) {
  multiplex = {config.windowsAnswer, config.shareAnswer};
}

// An answer of 0 is no answer: AX stays as passed (AL 00h).
void Int2F(Regs &r) {
  if (r.ax == 0x1600 && multiplex.windows)
    r.ax = uint16_t(0x1600 | multiplex.windows);
  else if (r.ax == 0x1000 && multiplex.share)
    r.ax = uint16_t(0x1000 | multiplex.share);
}

}  // namespace vpc
