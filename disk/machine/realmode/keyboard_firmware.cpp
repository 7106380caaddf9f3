// Keyboard firmware, interrupt 16h: read, check and store key words.
#include "disk/machine/machine.h"

namespace machine {

uint16_t KeyRead() {
  uint16_t ax = 0x0000;
  asm volatile("int $0x16" : "+a"(ax) : : "memory");
  return ax;
}

KeyCheckRegs KeyCheck() {
  uint16_t ax = 0x0100;
  bool empty;
  asm volatile("int $0x16" : "+a"(ax), "=@ccz"(empty) : : "memory");
  return {!empty, ax};
}

uint8_t KeyStore(uint16_t cx) {
  uint16_t ax = 0x0500;
  asm volatile("int $0x16" : "+a"(ax), "+c"(cx) : : "memory");
  return static_cast<uint8_t>(ax);
}

}  // namespace machine
