// How a run ends and what the host sees of it while it goes on: the host
// hooks, the program's exit, a failure, the refresh on polls.
#pragma once

#include <cstdint>
#include <string>

#include "vpc/host_hooks.h"

namespace vpc {

// The program exits with code (through the exit hook). Never returns.
[[noreturn]] void EndRun(uint8_t exitCode);
// The run cannot go on. Never returns.
[[noreturn]] void FailRun(const std::string &failure);
// Counts the program's calls into the machine (services, ports, far
// memory), so that a device can tell whether anything happened between two
// of them: a DOS idle call straight after a key poll that found nothing
// means the program waits for a key.
extern uint64_t SeamActivity;
inline void NoteActivity() {
  ++SeamActivity;
}

// Lets the front end redraw (key polls, key waits, DOS idle).
void Refresh();

}  // namespace vpc
