// flpimage: makes an image file of a whole floppy disk in the current
// directory of the default drive, or writes such an image back onto a floppy.

#include "console/environment.h"
#include "disk/machine/program_main.h"
#include "disk/program_start.h"
#include "floppy/exit_codes.h"
#include "floppy/exit_handler.h"
#include "floppy/imager_dialog.h"
#include "floppy/imager_state.h"
#include "floppy/produce_image.h"
#include "floppy/reconstruct_from_image.h"
#include "kit/kit.h"
#include "runtime/runtime.h"

void ProgramMain() {
  disk::StartServices();
  floppy::InstallExitHandler();
  floppy::Imager.savedOpenMode = console::FileOpenMode;
  floppy::ImagerDialog();
  if (floppy::Imager.reconstruct) {
    floppy::ReconstructFromImage();
  } else {
    floppy::ProduceImage();
  }
  runtime::Stop(floppy::ExitCompleted);
}
