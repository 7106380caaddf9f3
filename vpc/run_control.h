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
// Lets the front end redraw (key polls, key waits, DOS idle).
void Refresh();

}  // namespace vpc
