// The disk services' start-up routine: the DOS version, the hard drives that
// answer, the machine class.
#pragma once

#include <cstdint>

namespace disk {

// ---- State

// DOS major version x 100 + minor (6.22 gives 622).
extern uint16_t DosVersion;

// ---- Operations

// Runs once at start-up, before the program installs its own exit handler.
void StartupCensus();

}  // namespace disk
