// The DOS services' far memory: the virtual PC's address space, without the
// seam's notes of activity (the DOS is not the program).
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

}  // namespace dos
