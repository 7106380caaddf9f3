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

void ResetDos(const Config &config) {
  dos = {};
  dos::SetVersion(config.dosMajor, config.dosMinor);
  dos::SetBreakChecking(config.breakChecking);
  dos.remoteDrives = config.remoteDrives;
}

void Int21_33(Regs &r) {
  if (!dos::Int21_33(r)) r.ax = uint16_t((r.ax & 0xFF00) | 0xFF);
}

void Int21_44(Regs &r) {
  if (dos::Int21_44(r)) return;
  r.carry = true;
  r.ax = pc::doserr::InvalidFunction;
}

void Int28(Regs &) {
  KeyboardIdle();
}

}  // namespace vpc

namespace dos {

// A program that reads the time waits for something (the probe's wait for
// a drive that never becomes ready) or shows it: the host sees to its
// signals and screen, as it does on a key poll.
uint32_t TimeOfDayHundredths() {
  vpc::Refresh();
  vpc::Advance(vpc::cost::TimeQuery);
  return vpc::TimeOfDayHundredths();
}

// Drives DOS has answer (A to C always: DOS keeps A: and B: even without
// floppies); the configured remote drives answer with bit 12.
DriveKind KindOfDrive(uint8_t drive) {
  if (!drive) drive = vpc::DefaultDriveNumber();
  if (!vpc::DriveKnown(drive)) return DriveKind::None;
  for (uint8_t d : vpc::dos.remoteDrives)
    if (d == drive) return DriveKind::Remote;
  return DriveKind::Local;
}

void EndProgram(uint8_t code) {
  vpc::Entry e;
  e.kind = vpc::Entry::Kind::Exit;
  e.value = code;
  e.startMs = vpc::NowMs();
  vpc::CurrentTraffic().Record(e);
  vpc::EndRun(code);
}

}  // namespace dos
