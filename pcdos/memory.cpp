// Memory blocks (21h 48h, 49h, 4Ah) on the caller's registers, over the
// DOS's chain of control blocks (dos/arena.h); and the DOS services' far
// memory, the PC's own.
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

namespace {

// Success, or the error with the room there is in BX for 08h.
bool Answer(const dos::MemoryAnswer &a) {
  if (!a.error) {
    Succeed();
    return true;
  }
  if (a.error == pc::doserr::NotEnoughMemory) SetBx(a.value);
  Fail(a.error);
  return false;
}

}  // namespace

// A .COM gets all the memory there is, as DOS gives it: its block is the
// chain's last.
void InitMemory(uint16_t environment, uint16_t environmentParagraphs,
                uint16_t program, uint16_t top) {
  dos::LayArena(environment, environmentParagraphs, program,
                uint16_t(top - program), top);
}

void Int21_48() {
  const dos::MemoryAnswer a = dos::Allocate(Bx(), ProgramSegment);
  if (Answer(a)) SetAx(a.value);
}

void Int21_49() {
  Answer(dos::FreeBlock(pcdos_frame.es));
}

void Int21_4A() {
  Answer(dos::Resize(pcdos_frame.es, Bx()));
}

}  // namespace pcdos
