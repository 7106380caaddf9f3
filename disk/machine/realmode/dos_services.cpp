// DOS, interrupt 21h (and the idle interrupt 28h): version, time, vectors,
// Ctrl-Break state, drive query, memory blocks, PSP, file services, exit.
#include "disk/machine/machine.h"

namespace machine {

namespace {

struct Regs {
  uint16_t ax, bx, cx, dx;
  bool carry;
};

// AX to DX in and out; DOS keeps SI, DI, BP and the segment registers on
// these services, but they are treated as changed all the same.
void Dos(Regs &r) {
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x21\n\t"
      "popl %%ebp"
      : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(r.carry)
      :
      : "esi", "edi", "memory");
}

// As Dos, with ES loaded for the call (memory-block services).
void DosWithEs(Regs &r, uint16_t es) {
  uint16_t si = es;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "movw %w5, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(r.carry),
        "+S"(si)
      :
      : "edi", "memory");
}

// A near pointer as the offset DOS takes in DX, SI or DI (tiny model: DS =
// ES = the program's segment).
uint16_t Near(const void *p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// A file service: AX and the carry back.
DosResult File(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  Regs r{ax, bx, cx, dx, false};
  Dos(r);
  return {r.carry, r.ax};
}

uint8_t High(uint16_t w) {
  return static_cast<uint8_t>(w >> 8);
}
uint8_t Low(uint16_t w) {
  return static_cast<uint8_t>(w);
}

}  // namespace

DosVersionRegs DosGetVersion() {
  Regs r{0x3000, 0, 0, 0, false};
  Dos(r);
  return {Low(r.ax), High(r.ax)};
}

DosTimeRegs DosGetTime() {
  Regs r{0x2C00, 0, 0, 0, false};
  Dos(r);
  return {High(r.cx), Low(r.cx), High(r.dx), Low(r.dx)};
}

FarPtr DosGetVector(uint8_t al) {
  uint16_t ax = static_cast<uint16_t>(0x3500 | al);
  uint16_t bx;
  uint16_t es;
  asm volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "movw %%es, %w2\n\t"
      "popw %%es"
      : "+a"(ax), "=b"(bx), "=c"(es)
      :
      : "memory");
  return {bx, es};
}

void DosSetVector(uint8_t al, FarPtr vector) {
  uint16_t ax = static_cast<uint16_t>(0x2500 | al);
  // DS:DX = vector; nothing of ours is reached while DS is borrowed.
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w2, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      : "+a"(ax)
      : "d"(vector.offset), "b"(vector.segment)
      : "memory");
}

uint8_t DosGetBreak() {
  Regs r{0x3300, 0, 0, 0, false};
  Dos(r);
  return Low(r.dx);
}

void DosSetBreak(uint8_t dl) {
  Regs r{0x3301, 0, 0, dl, false};
  Dos(r);
}

DosIoctlRegs DosIsDriveRemote(uint8_t bl) {
  Regs r{0x4409, bl, 0, 0, false};
  Dos(r);
  return {r.carry, r.ax, r.dx};
}

DosMemoryRegs DosAllocate(uint16_t bx) {
  Regs r{0x4800, bx, 0, 0, false};
  Dos(r);
  return {r.carry, r.ax, r.bx};
}

DosMemoryRegs DosFree(uint16_t es) {
  Regs r{0x4900, 0, 0, 0, false};
  DosWithEs(r, es);
  return {r.carry, r.ax, r.bx};
}

DosMemoryRegs DosResize(uint16_t es, uint16_t bx) {
  Regs r{0x4A00, bx, 0, 0, false};
  DosWithEs(r, es);
  return {r.carry, r.ax, r.bx};
}

uint16_t DosGetPsp() {
  Regs r{0x6200, 0, 0, 0, false};
  Dos(r);
  return r.bx;
}

void DosSetDta(void *dta) {
  Regs r{0x1A00, 0, 0, Near(dta), false};
  Dos(r);
}

DosResult DosFindFirst(const char *name, uint16_t cx) {
  return File(0x4E00, 0, cx, Near(name));
}

// 4300h answers in CX; AX keeps the function on success.
DosResult DosGetAttributes(const char *name) {
  Regs r{0x4300, 0, 0, Near(name), false};
  Dos(r);
  return {r.carry, r.carry ? r.ax : r.cx};
}

DosResult DosSetAttributes(const char *name, uint16_t cx) {
  return File(0x4301, 0, cx, Near(name));
}

DosResult DosOpen(const char *name, uint8_t al) {
  return File(static_cast<uint16_t>(0x3D00 | al), 0, 0, Near(name));
}

DosResult DosCreate(const char *name, uint16_t cx) {
  return File(0x3C00, 0, cx, Near(name));
}

DosResult DosRead(uint16_t bx, void *buffer, uint16_t cx) {
  return File(0x3F00, bx, cx, Near(buffer));
}

DosResult DosWrite(uint16_t bx, const void *buffer, uint16_t cx) {
  return File(0x4000, bx, cx, Near(buffer));
}

DosResult DosClose(uint16_t bx) {
  return File(0x3E00, bx, 0, 0);
}

DosSeekRegs DosSeek(uint8_t al, uint16_t bx, uint16_t cx, uint16_t dx) {
  Regs r{static_cast<uint16_t>(0x4200 | al), bx, cx, dx, false};
  Dos(r);
  return {r.carry, r.ax, r.dx};
}

DosFreeSpaceRegs DosGetFreeSpace(uint8_t dl) {
  Regs r{0x3600, 0, 0, dl, false};
  Dos(r);
  return {r.ax, r.bx, r.cx, r.dx};
}

DosResult DosTruename(const char *name, char *full) {
  uint16_t ax = 0x6000;
  bool carry;
  // DS:SI = name, ES:DI = DS:full.
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "pushw %%ds\n\t"
      "popw %%es\n\t"
      "int $0x21\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      : "+a"(ax), "=@ccc"(carry), "+S"(name), "+D"(full)
      :
      : "ebx", "ecx", "edx", "memory");
  return {carry, ax};
}

void DosExit(uint8_t al) {
  uint16_t ax = static_cast<uint16_t>(0x4C00 | al);
  asm volatile("int $0x21" : : "a"(ax) : "memory");
  __builtin_unreachable();
}

void DosIdle() {
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "int $0x28\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      :
      :
      : "eax", "ebx", "ecx", "edx", "esi", "edi", "memory");
}

}  // namespace machine
