/*
 * Runs the start-up steps in a fixed order, placing the sector buffer first so no later step
 * transfers without it.
 */
#include "disk/program_start.h"

#include "console/console_setup.h"
#include "disk/census.h"
#include "disk/sector_io.h"
#include "kit/kit.h"
#include "runtime/runtime.h"

namespace disk {

void StartServices() {
  PlaceSectorBuffer();
  runtime::StartRuntime();
  kit::StartKit();
  kit::StartMouse();
  console::OpenConsole();
  StartupCensus();
}

}  // namespace disk
