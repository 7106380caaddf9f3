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
// On a DOS older than 3.30 it ends the program with exit code 0.
void StartupCensus();

// drvclone only: shows text in the message window on row 9 (white on
// magenta, framed in palLightMagenta) after flushing the keys, and waits for
// a key; returns it.
uint16_t DiskMessage(const char *text);

}  // namespace disk
