// The DOS services' far memory: the virtual PC's address space, without the
// seam's notes of activity (the DOS is not the program); and the caller's
// buffers, which are the program's own host memory.
#include <cstring>

#include "dos/caller.h"
#include "dos/far.h"
#include "vpc/memory.h"

namespace dos {

uint8_t FarByte(uint16_t segment, uint16_t offset) {
  return vpc::ReadByte(segment, offset);
}

uint16_t FarWord(uint16_t segment, uint16_t offset) {
  return vpc::ReadWord(segment, offset);
}

void SetFarByte(uint16_t segment, uint16_t offset, uint8_t value) {
  vpc::WriteByte(segment, offset, value);
}

void SetFarWord(uint16_t segment, uint16_t offset, uint16_t value) {
  vpc::WriteWord(segment, offset, value);
}

void ToCaller(CallerBuffer buffer, uint16_t at, const void *from,
              uint16_t count) {
  if (count)
    std::memcpy(reinterpret_cast<uint8_t *>(buffer.address) + at, from, count);
}

void FromCaller(void *to, CallerBuffer buffer, uint16_t at, uint16_t count) {
  if (count)
    std::memcpy(to, reinterpret_cast<const uint8_t *>(buffer.address) + at,
                count);
}

}  // namespace dos
