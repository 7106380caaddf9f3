// INT 21h services both DOSes give alike.
#include "dos/services.h"

#include "disk/machine/pc_facts.h"
#include "dos/arena.h"
#include "dos/far.h"
#include "dos/file_services.h"

namespace dos {

namespace {

// Answers INT 21h calls by reading and changing the caller's register frame, with the version, the
// program's PSP and the break flag held here between calls. SetProgram must run before Int21_48,
// which allocates in that PSP's name. The memory calls share Answer, which turns a result into
// carry, AX and BX.
uint8_t Major = 6, Minor = 22;
uint16_t Program;
bool Break;

constexpr uint16_t RemoteBit = 0x1000;

void Answer(Regs &r, const MemoryAnswer &a) {
  r.carry = a.error != 0;
  if (r.carry) r.ax = a.error;
  if (a.error == pc::doserr::NotEnoughMemory) r.bx = a.value;
}

}  // namespace

void SetVersion(uint8_t major, uint8_t minor) {
  Major = major;
  Minor = minor;
}

void SetProgram(uint16_t psp) {
  Program = psp;
  ResetDta();
}

uint16_t ProgramPsp() {
  return Program;
}

void SetBreakChecking(bool on) {
  Break = on;
}

bool BreakChecking() {
  return Break;
}

void Int21_25(Regs &r) {
  // Each vector takes four bytes in segment 0, offset word first: vector 21h lies at 84h and 86h.
  SetFarWord(0, uint16_t(r.al() * 4), r.dx);
  SetFarWord(0, uint16_t(r.al() * 4 + 2), r.ds);
}

void Int21_2C(Regs &r) {
  uint32_t t = TimeOfDayHundredths();
  const uint8_t hundredths = uint8_t(t % 100);
  t /= 100;
  // 13:45:30.25 gives CX 0D2Dh and DX 1E19h.
  r.cx = uint16_t((t / 3600) << 8 | (t / 60 % 60));
  r.dx = uint16_t((t % 60) << 8 | hundredths);
  r.ax &= 0xFF00;
}

void Int21_30(Regs &r) {
  r.ax = uint16_t(Minor << 8 | Major);
  r.bx = 0xFF00;  // OEM: none in particular
  r.cx = 0;
}

bool Int21_33(Regs &r) {
  if (r.al() == 0x00)
    r.dx = uint16_t((r.dx & 0xFF00) | (Break ? 1 : 0));
  else if (r.al() == 0x01)
    Break = r.dl() != 0;
  else
    return false;
  return true;
}

void Int21_35(Regs &r) {
  r.bx = FarWord(0, uint16_t(r.al() * 4));
  r.es = FarWord(0, uint16_t(r.al() * 4 + 2));
}

bool Int21_44(Regs &r) {
  if (r.al() != 0x09) return false;
  const DriveKind kind = KindOfDrive(r.bl());
  r.carry = kind == DriveKind::None;
  if (r.carry)
    r.ax = pc::doserr::InvalidDrive;
  else
    r.dx = kind == DriveKind::Remote ? RemoteBit : 0x0000;
  // An invalid drive still counts as answered, its failure told by the carry; false is kept for
  // other subfunctions.
  return true;
}

void Int21_48(Regs &r) {
  const MemoryAnswer a = Allocate(r.bx, Program);
  Answer(r, a);
  // On failure AX already holds the error code from Answer.
  if (!r.carry) r.ax = a.value;
}

void Int21_49(Regs &r) {
  Answer(r, FreeBlock(r.es));
}

void Int21_4A(Regs &r) {
  Answer(r, Resize(r.es, r.bx));
}

void Int21_62(Regs &r) {
  r.bx = Program;
}

void Int21_4C(Regs &r) {
  EndProgram(r.al());
}

}  // namespace dos
