// The exit-handler chain, the orderly stop and run-time errors.
#include "disk/machine/machine.h"
#include "runtime/bstring.h"
#include "runtime/runtime.h"

namespace runtime {

ExitHandler CurrentExitHandler;
uint8_t ExitCode;
uint8_t RunErrorNumber;

namespace {

// A chain longer than this means a handler keeps reinstating itself (or two
// handlers each other); the stop then ends without running more of them.
constexpr uint8_t MaxHandlerRuns = 32;

uint8_t HandlerRuns;

// Firmware teletype output: the runtime lies below the screen kit.
void ShowText(const char *text) {
  for (; *text; ++text) machine::VideoTeletype(uint8_t(*text), 0);
}

void ShowRunErrorMessage() {
  char digits[11];
  FormatUnsigned(digits, RunErrorNumber);
  ShowText("Runtime error ");
  ShowText(digits);
  ShowText("\r\n");
}

// Runs the handlers newest first; each one is taken off before it runs, so
// it runs once unless it puts itself back.
void RunChain() {
  while (CurrentExitHandler && HandlerRuns < MaxHandlerRuns) {
    const ExitHandler handler = CurrentExitHandler;
    CurrentExitHandler = nullptr;
    ++HandlerRuns;
    handler();
  }
}

}  // namespace

void StartRuntime() {
  CurrentExitHandler = nullptr;
  ExitCode = 0;
  RunErrorNumber = 0;
  PendingFileError = 0;
  HandlerRuns = 0;
}

// A Stop from inside a handler replaces the exit code and goes on with the
// handlers still in the chain; the handlers already run are not run again.
void Stop(uint8_t exitCode) {
  ExitCode = exitCode;
  RunChain();
  if (RunErrorNumber != 0) ShowRunErrorMessage();
  machine::DosExit(ExitCode);
}

void RunError(uint8_t number) {
  RunErrorNumber = number;
  Stop(number);
}

}  // namespace runtime
