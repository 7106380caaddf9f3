// The virtual PC's memory arena: its layout, and services 48h, 49h and 4Ah
// on the registers, over the DOS's own chain (dos/arena.h).
#include "vpc/arena.h"

#include "dos/arena.h"
#include "vpc/memory.h"

namespace vpc {

namespace {

void Answer(Regs &r, const dos::MemoryAnswer &a) {
  r.carry = a.error != 0;
  if (r.carry) r.ax = a.error;
}

}  // namespace

void ResetArena(uint16_t psp, uint16_t freeParagraphs) {
  const uint16_t arena = uint16_t(psp + layout::PspParagraphs);
  const uint16_t most = uint16_t(layout::ArenaLimit - arena - 1);
  if (freeParagraphs > most) freeParagraphs = most;
  dos::LayArena(layout::Environment, layout::EnvironmentParagraphs, psp,
                layout::PspParagraphs, uint16_t(arena + 1 + freeParagraphs));
}

void Int21_48(Regs &r) {
  const dos::MemoryAnswer a = dos::Allocate(r.bx, memory.psp);
  Answer(r, a);
  if (!r.carry)
    r.ax = a.value;
  else if (a.error == pc::doserr::NotEnoughMemory)
    r.bx = a.value;
}

void Int21_49(Regs &r) {
  Answer(r, dos::FreeBlock(r.es));
}

void Int21_4A(Regs &r) {
  const dos::MemoryAnswer a = dos::Resize(r.es, r.bx);
  Answer(r, a);
  if (a.error == pc::doserr::NotEnoughMemory) r.bx = a.value;
}

}  // namespace vpc
