// The multiplex interrupt 2Fh: the Windows enhanced-mode check (1600h) and
// the SHARE check (1000h), answered as configured; anything else unanswered.
#pragma once

#include "vpc/config.h"
#include "vpc/traffic.h"

namespace vpc {

void ResetMultiplex(const Config &config);
void Int2F(Regs &r);

}  // namespace vpc
