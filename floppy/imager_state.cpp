/*
 * Holds the one state object that the dialog, the pass and the exit handler share.
 */
#include "floppy/imager_state.h"

#include "floppy/exit_codes.h"
#include "kit/kit.h"

namespace floppy {

ImagerState Imager;

uint16_t NeededSectors() {
  // For 1.44M: 80 * 2 * 18 = 2880.
  return uint16_t(Imager.cylinders * Heads * Imager.sectorsPerTrack);
}

void PollForEsc() {
  if (!kit::KeyPressed()) return;
  if (kit::ReadKey() == kit::Escape) runtime::Stop(ExitFailed);
}

}  // namespace floppy
