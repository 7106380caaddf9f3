// Multiplex interrupt 2Fh.
#include "disk/machine/machine.h"

namespace machine {

uint16_t Multiplex(uint16_t ax) {
  // Whatever answers may change any register; ES and EBP are saved by hand.
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "int $0x2f\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      : "+a"(ax)
      :
      : "ebx", "ecx", "edx", "esi", "edi", "memory");
  return ax;
}

}  // namespace machine
