// Interrupt 21h and 28h.
#include "vpc/dos.h"

#include "disk/machine/pc_facts.h"
#include "dos/services.h"
#include "vpc/clock.h"
#include "vpc/dos_files.h"
#include "vpc/keyboard.h"
#include "vpc/memory.h"
#include "vpc/run_control.h"
#include "vpc/vpc.h"

namespace vpc {

DosState dos;

namespace {
constexpr uint16_t RemoteBit = 0x1000;
}  // namespace

void ResetDos(const Config &config) {
  dos = {};
  dos::SetVersion(config.dosMajor, config.dosMinor);
  dos.breakChecking = config.breakChecking;
  dos.remoteDrives = config.remoteDrives;
}

// A program that reads the time waits for something (the probe's wait for
// a drive that never becomes ready) or shows it: the host sees to its
// signals and screen, as it does on a key poll.
void Int21_2C(Regs &r) {
  Refresh();
  Advance(cost::TimeQuery);
  uint32_t t = TimeOfDayHundredths();
  const uint8_t hundredths = uint8_t(t % 100);
  t /= 100;
  r.cx = uint16_t((t / 3600) << 8 | (t / 60 % 60));
  r.dx = uint16_t((t % 60) << 8 | hundredths);
  r.ax &= 0xFF00;
}

void Int21_33(Regs &r) {
  if (r.al() == 0x00) {
    r.dx = uint16_t((r.dx & 0xFF00) | (dos.breakChecking ? 1 : 0));
  } else if (r.al() == 0x01) {
    dos.breakChecking = r.dl() != 0;
  } else {
    r.ax = uint16_t((r.ax & 0xFF00) | 0xFF);  // unknown subfunction
  }
}

// Drives DOS has answer (A to C always: DOS keeps A: and B: even without
// floppies); the configured remote drives answer with bit 12.
void Int21_44(Regs &r) {
  if (r.al() != 0x09) {
    r.carry = true;
    r.ax = pc::doserr::InvalidFunction;
    return;
  }
  const uint8_t drive = r.bl() ? r.bl() : DefaultDriveNumber();  // 0: default
  bool remote = false;
  for (uint8_t d : dos.remoteDrives) remote |= d == drive;
  if (!DriveKnown(drive)) {
    r.carry = true;
    r.ax = pc::doserr::InvalidDrive;
    return;
  }
  r.carry = false;
  r.dx = remote ? RemoteBit : 0x0000;
}

void Int21_4C(Regs &r) {
  Entry e;
  e.kind = Entry::Kind::Exit;
  e.value = r.al();
  e.startMs = NowMs();
  CurrentTraffic().Record(e);
  EndRun(r.al());
}

void Int28(Regs &) {
  KeyboardIdle();
}

}  // namespace vpc
