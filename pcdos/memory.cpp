// The memory arena's layout over the DOS's chain of control blocks
// (dos/arena.h), and the DOS services' far memory, the PC's own.
#include "disk/machine/machine.h"
#include "dos/arena.h"
#include "dos/far.h"
#include "pcdos/pcdos.h"

namespace dos {

uint8_t FarByte(uint16_t segment, uint16_t offset) {
  return machine::PeekByte(segment, offset);
}

uint16_t FarWord(uint16_t segment, uint16_t offset) {
  return machine::PeekWord(segment, offset);
}

void SetFarByte(uint16_t segment, uint16_t offset, uint8_t value) {
  machine::PokeByte(segment, offset, value);
}

void SetFarWord(uint16_t segment, uint16_t offset, uint16_t value) {
  machine::PokeWord(segment, offset, value);
}

}  // namespace dos

namespace pcdos {

// A .COM gets all the memory there is, as DOS gives it: its block is the
// chain's last.
void InitMemory(uint16_t environment, uint16_t environmentParagraphs,
                uint16_t program, uint16_t top) {
  dos::LayArena(environment, environmentParagraphs, program,
                uint16_t(top - program), top);
}

}  // namespace pcdos
