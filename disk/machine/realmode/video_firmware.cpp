// Video firmware, interrupt 10h: cursor, teletype, mode, display class, font.
#include "disk/machine/machine.h"

namespace machine {

// Some BIOSes change SI, DI and BP (and more) on interrupt 10h: every call
// treats all general registers as changed and saves EBP by hand.

namespace {

struct Regs {
  uint16_t ax, bx, cx, dx;
};

void Video(Regs &r) {
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x10\n\t"
      "popl %%ebp"
      : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
      :
      : "esi", "edi", "memory");
}

uint8_t High(uint16_t w) {
  return static_cast<uint8_t>(w >> 8);
}
uint8_t Low(uint16_t w) {
  return static_cast<uint8_t>(w);
}
uint16_t Word(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>(high << 8 | low);
}

}  // namespace

void VideoSetCursorShape(uint8_t al, uint8_t ch, uint8_t cl) {
  Regs r{Word(0x01, al), 0, Word(ch, cl), 0};
  Video(r);
}

// The console moves the cursor after every write: the registers go in
// directly, without the Regs round trip.
void VideoSetCursorPos(uint8_t bh, uint8_t dh, uint8_t dl) {
  uint16_t ax = 0x0200;
  uint16_t bx = Word(bh, 0);
  uint16_t dx = Word(dh, dl);
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x10\n\t"
      "popl %%ebp"
      : "+a"(ax), "+b"(bx), "+d"(dx)
      :
      : "ecx", "esi", "edi", "memory");
}

CursorRegs VideoGetCursor(uint8_t bh) {
  Regs r{0x0300, Word(bh, 0), 0, 0};
  Video(r);
  return {High(r.cx), Low(r.cx), High(r.dx), Low(r.dx)};
}

void VideoTeletype(uint8_t al, uint8_t bh) {
  Regs r{Word(0x0E, al), Word(bh, 0), 0, 0};
  Video(r);
}

VideoModeRegs VideoGetMode() {
  Regs r{0x0F00, 0, 0, 0};
  Video(r);
  return {Low(r.ax), High(r.ax), High(r.bx)};
}

DisplayCombinationRegs VideoGetDisplayCombination() {
  Regs r{0x1A00, 0, 0, 0};
  Video(r);
  return {Low(r.ax), Low(r.bx), High(r.bx)};
}

uint8_t VideoGetEgaInfo() {
  Regs r{0x1200, 0x0010, 0, 0};
  Video(r);
  return Low(r.bx);
}

void VideoLoadUserFont(const void *table, uint16_t cx, uint16_t dx, uint8_t bh,
                       uint8_t bl) {
  uint16_t ax = 0x1100;
  uint16_t bx = Word(bh, bl);
  // ES:BP = DS:table; BP may be the frame pointer, so it is saved around.
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "pushw %%ds\n\t"
      "popw %%es\n\t"
      "movl %%esi, %%ebp\n\t"
      "int $0x10\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(table)
      :
      : "edi", "memory");
}

}  // namespace machine
