// drvclone: copies hard drive 80h onto 81h or the other way round, sector by
// sector through the disk firmware, or tests both drives without writing.

#include "cloner/clone_pass.h"
#include "cloner/exit_handler.h"
#include "cloner/setup_dialog.h"
#include "console/console_setup.h"
#include "console/cursor.h"
#include "disk/census.h"
#include "disk/disk_state.h"
#include "disk/machine/program_main.h"
#include "kit/kit.h"
#include "runtime/runtime.h"

namespace {

constexpr uint16_t AllMouseEvents = 0x7F;

// The services start in layer order; each may install its own exit handler,
// and the census may stop the program before the cloner's handler exists.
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
  cloner::InstallExitHandler();
  // The dialog's key-or-button reads report mouse buttons only with events on.
  if (kit::MouseInstalled) kit::MouseEventsOn(AllMouseEvents);
  kit::ClearWindow();
  console::CursorOn();
  cloner::SetupDialog();
  // The pass goes through the firmware only.
  disk::DirectIOAllowed = false;
  runtime::Stop(cloner::ClonePass());
}
