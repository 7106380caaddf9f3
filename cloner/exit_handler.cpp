/*
 * Links a closing message into the runtime's exit chain. Install it once: a second call would save
 * the handler as its own predecessor, and the chain would never move past it.
 */
#include "cloner/exit_handler.h"

#include "cloner/exit_codes.h"
#include "kit/kit.h"
#include "runtime/runtime.h"

namespace cloner {

namespace {

runtime::ExitHandler PreviousExitHandler = nullptr;

constexpr uint8_t LightGrayOnBlack = 7;

}  // namespace

void InstallExitHandler() {
  PreviousExitHandler = runtime::CurrentExitHandler;
  runtime::CurrentExitHandler = &ExitHandler;
}

void ExitHandler() {
  runtime::CurrentExitHandler = PreviousExitHandler;
  kit::CurrentAttr = LightGrayOnBlack;
  kit::WriteLine();
  kit::ClearToEol();
  if (runtime::ExitCode == ExitAborted) kit::WriteLine("Program aborted!");
}

}  // namespace cloner
