// DOS, interrupt 21h (and 28h idle): the virtual PC's answers to what the
// services both DOSes share (dos/services.h) do not give, and what those
// services take from it (the clock, the drives, the exit).
#pragma once

#include <cstdint>
#include <vector>

#include "vpc/config.h"
#include "vpc/traffic.h"

namespace vpc {

struct DosState {
  std::vector<uint8_t> remoteDrives;
};
extern DosState dos;

void ResetDos(const Config &config);

// Unknown subfunctions: 33h AL=FFh, 44h error 01h.
void Int21_33(Regs &r);
void Int21_44(Regs &r);
void Int28(Regs &r);  // idle

// The file services on mapped host folders are in vpc/dos_files.h.

}  // namespace vpc
