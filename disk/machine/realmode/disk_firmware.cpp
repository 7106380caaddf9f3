// Disk firmware, interrupt 13h: reset, sector transfers, drive parameters.
#include "disk/machine/machine.h"

namespace machine {

// The firmware may change any general register; EBP is saved by hand because
// it can be the frame pointer, ES because 08h sets it for floppies.

Status DiskReset(uint8_t dl) {
  uint16_t ax = 0x0000;
  uint16_t dx = dl;
  bool carry;
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x13\n\t"
      "popl %%ebp"
      : "+a"(ax), "+d"(dx), "=@ccc"(carry)
      :
      : "ebx", "ecx", "esi", "edi", "memory");
  return {static_cast<uint8_t>(ax >> 8), carry};
}

Status DiskTransfer(uint8_t ah, uint8_t al, uint16_t cx, uint8_t dh, uint8_t dl,
                    void *buffer) {
  uint16_t ax = static_cast<uint16_t>(ah << 8 | al);
  uint16_t dx = static_cast<uint16_t>(dh << 8 | dl);
  bool carry;
  // ES:BX = DS:buffer.
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "pushw %%ds\n\t"
      "popw %%es\n\t"
      "int $0x13\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      : "+a"(ax), "+c"(cx), "+d"(dx), "+b"(buffer), "=@ccc"(carry)
      :
      : "esi", "edi", "memory");
  return {static_cast<uint8_t>(ax >> 8), carry};
}

DriveParamsRegs DiskGetParams(uint8_t dl, uint16_t cx, uint8_t dh) {
  uint16_t ax = 0x0800;
  uint16_t bx = 0;
  uint16_t dx = static_cast<uint16_t>(dh << 8 | dl);
  bool carry;
  // CX and DH go in as given: a failing call hands them back untouched.
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "int $0x13\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(carry)
      :
      : "esi", "edi", "memory");
  DriveParamsRegs r;
  r.ah = static_cast<uint8_t>(ax >> 8);
  r.carry = carry;
  r.bl = static_cast<uint8_t>(bx);
  r.cx = cx;
  r.dh = static_cast<uint8_t>(dx >> 8);
  r.dl = static_cast<uint8_t>(dx);
  return r;
}

}  // namespace machine
