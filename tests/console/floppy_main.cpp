// A test program of the floppy variant of the console and disk services:
// flpimage's start-up order up to the census (which ends with the Hebrew
// glyphs), then the orderly stop. Ctrl-Break during its key wait gives the
// floppy beep.
#include "console/console_setup.h"
#include "disk/census.h"
#include "disk/machine/program_main.h"
#include "kit/kit.h"
#include "runtime/runtime.h"

void ProgramMain() {
  runtime::StartRuntime();
  kit::StartKit();
  kit::StartMouse();
  console::OpenConsole();
  disk::StartupCensus();
  kit::WriteLine("Press a key.");
  kit::ReadKey();
  runtime::Stop(0);
}
