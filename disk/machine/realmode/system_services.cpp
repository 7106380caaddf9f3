// System services, interrupt 15h: the microsecond wait.
#include "disk/machine/machine.h"

namespace machine {

bool BiosWait(uint16_t cx, uint16_t dx) {
  uint16_t ax = 0x8600;
  bool carry;
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x15\n\t"
      "popl %%ebp"
      : "+a"(ax), "+c"(cx), "+d"(dx), "=@ccc"(carry)
      :
      : "ebx", "esi", "edi", "memory");
  return carry;
}

}  // namespace machine
