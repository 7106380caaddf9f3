// DOS, interrupt 21h (and 28h idle): time, Ctrl-Break checking, the
// remote-drive query and the exit. The version, the vectors, the memory
// blocks and the PSP are the services both DOSes share (dos/services.h).
#pragma once

#include <cstdint>
#include <vector>

#include "vpc/config.h"
#include "vpc/traffic.h"

namespace vpc {

struct DosState {
  bool breakChecking = false;
  std::vector<uint8_t> remoteDrives;
};
extern DosState dos;

void ResetDos(const Config &config);

void Int21_2C(Regs &r);  // time of day: CH h, CL min, DH s, DL 1/100
void Int21_33(Regs &r);  // 3300h get / 3301h set Ctrl-Break checking (DL)
void Int21_44(Regs &r);  // 4409h is drive BL remote: DX bit 12
[[noreturn]] void Int21_4C(Regs &r);  // exit with AL
void Int28(Regs &r);                  // idle

// The file services on mapped host folders are in vpc/dos_files.h.

}  // namespace vpc
