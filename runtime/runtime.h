// The runtime: the exit-handler chain and the orderly stop, run-time errors,
// heap blocks from DOS memory. Bounded strings are in bstring.h.
#pragma once

#include <cstdint>

namespace runtime {

// One link of the exit chain. When run, a handler first reinstates the handler
// that was current when it was installed (it kept it at installation), then
// does its own work.
using ExitHandler = void (*)();

// ---- State

// The newest link of the chain; null when no handler is installed.
extern ExitHandler CurrentExitHandler;
// The exit code of the stop under way (valid while the chain runs).
extern uint8_t ExitCode;
// The number of the run-time error that caused the stop under way; 0 for an
// ordinary stop. A handler may clear it to suppress the error message.
extern uint8_t RunErrorNumber;

// The error of the last failed file operation that nobody has queried yet
// (0: none). File operations set it; IoResult reads and resets it.
extern uint16_t PendingFileError;

// ---- Operations

// Starts the runtime: empty chain, no error, heap ready. First thing a
// program's entry does.
void StartRuntime();

// The orderly stop: sets ExitCode, runs the chain newest first (each handler
// is taken off before it runs, so it runs once), prints the run-time error
// message if RunErrorNumber is still set, and ends the program with ExitCode.
[[noreturn]] void Stop(uint8_t exitCode);

// A run-time error: the orderly stop with the error number as exit code and
// RunErrorNumber set, so "Runtime error N" is shown after the chain unless a
// handler cleared it.
[[noreturn]] void RunError(uint8_t number);

// The I/O-result query: returns PendingFileError and resets it to 0.
uint16_t IoResult();

// Heap blocks in DOS memory, addressed by segment (offset 0).
// Allocates a block of at least bytes bytes; returns its segment, 0 on failure.
uint16_t HeapAllocate(uint16_t bytes);
// Gives a block back.
void HeapFree(uint16_t segment);
// The largest block that could be allocated now, in bytes (at most FFF0h).
uint16_t HeapLargestFree();

}  // namespace runtime
