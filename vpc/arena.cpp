// The virtual PC's memory arena: its layout over the DOS's chain
// (dos/arena.h), the program's PSP the owner of the blocks it takes.
#include "vpc/arena.h"

#include "dos/arena.h"
#include "dos/services.h"
#include "vpc/memory.h"

namespace vpc {

void ResetArena(uint16_t psp, uint16_t freeParagraphs) {
  const uint16_t arena = uint16_t(psp + layout::PspParagraphs);
  const uint16_t most = uint16_t(layout::ArenaLimit - arena - 1);
  if (freeParagraphs > most) freeParagraphs = most;
  dos::LayArena(layout::Environment, layout::EnvironmentParagraphs, psp,
                layout::PspParagraphs, uint16_t(arena + 1 + freeParagraphs));
  dos::SetProgram(psp);
}

}  // namespace vpc
