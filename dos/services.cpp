// INT 21h services both DOSes give alike.
#include "dos/services.h"

#include "disk/machine/pc_facts.h"
#include "dos/arena.h"
#include "dos/far.h"

namespace dos {

namespace {

uint8_t Major = 6, Minor = 22;
uint16_t Program;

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
}

void Int21_25(Regs &r) {
  SetFarWord(0, uint16_t(r.al() * 4), r.dx);
  SetFarWord(0, uint16_t(r.al() * 4 + 2), r.ds);
}

void Int21_30(Regs &r) {
  r.ax = uint16_t(Minor << 8 | Major);
  r.bx = 0xFF00;  // OEM: none in particular
  r.cx = 0;
}

void Int21_35(Regs &r) {
  r.bx = FarWord(0, uint16_t(r.al() * 4));
  r.es = FarWord(0, uint16_t(r.al() * 4 + 2));
}

void Int21_48(Regs &r) {
  const MemoryAnswer a = Allocate(r.bx, Program);
  Answer(r, a);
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

}  // namespace dos
