// flpimage: makes an image file of a whole floppy disk in the current
// directory of the default drive, or writes such an image back onto a floppy.

#include "console/console_setup.h"
#include "console/environment_checks.h"
#include "disk/census.h"
#include "disk/machine/program_main.h"
#include "floppy/exit_codes.h"
#include "floppy/exit_handler.h"
#include "floppy/imager_dialog.h"
#include "floppy/imager_state.h"
#include "floppy/produce_image.h"
#include "floppy/reconstruct_from_image.h"
#include "kit/kit.h"
#include "runtime/runtime.h"

namespace {

// The services start in layer order; each may install its own exit handler,
// and the census may stop the program before the imager's handler exists.
void StartServices() {
  runtime::StartRuntime();
  kit::StartKit();
  kit::StartMouse();
  console::OpenConsole();
  disk::StartupCensus();
}

}  // namespace

void ProgramMain() {
  StartServices();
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
