#include "floppy/exit_handler.h"

#include "console/environment.h"
#include "disk/file_io.h"
#include "floppy/exit_codes.h"
#include "floppy/imager_state.h"
#include "kit/kit.h"

namespace floppy {

namespace {

// Only a file opened in this run is closed; the image is complete on disk
// once it is.
bool CloseImageFile() {
  if (Imager.imageFile == disk::ClosedFile) return false;
  disk::CloseFile(Imager.imageFile);
  Imager.imageFile = disk::ClosedFile;
  return true;
}

}  // namespace

void InstallExitHandler() {
  Imager.previousHandler = runtime::CurrentExitHandler;
  runtime::CurrentExitHandler = &ExitHandler;
}

void ExitHandler() {
  const bool wasOpen = CloseImageFile();
  console::FileOpenMode = Imager.savedOpenMode;
  // The pass leaves the cursor after its progress characters.
  if (wasOpen) kit::WriteLine();
  kit::WriteLine(runtime::ExitCode == ExitCompleted ? "Operation completed."
                                                    : "Operation failed.");
  runtime::CurrentExitHandler = Imager.previousHandler;
  kit::WriteChar(kit::Bell);
}

}  // namespace floppy
