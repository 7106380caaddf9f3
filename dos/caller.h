// The caller's memory a service reads or writes (the disk transfer area, a
// read or write buffer), as each DOS names it: on the PCs the far address
// the call gives (segment in the high word, offset in the low), on the
// virtual PC the address of the program's own data, which its seam passes
// as they are. Each DOS supplies the copies, as it supplies far.h's memory.
#pragma once

#include <cstdint>

namespace dos {

struct CallerBuffer {
  uintptr_t address = 0;
};

// count bytes to or from the caller's buffer, at bytes into it.
void ToCaller(CallerBuffer buffer, uint16_t at, const void *from,
              uint16_t count);
void FromCaller(void *to, CallerBuffer buffer, uint16_t at, uint16_t count);

}  // namespace dos
