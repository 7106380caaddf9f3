// Far code addresses the virtual PC recognises: the firmware's own handler
// of each vector, the program's interrupt entry stubs, the bare IRET.
#pragma once

#include "disk/machine/machine.h"

namespace vpc {

constexpr uint16_t StubSegment = 0xF800;

void ResetEntryPoints();
// A distinct address per handler (the same one when asked again).
machine::FarPtr EntryFor(machine::InterruptHandler handler);
// The handler behind an entry address, or null.
machine::InterruptHandler HandlerAt(machine::FarPtr address);
machine::FarPtr ReturnOnly();
// The address a vector holds at boot: an IRET of the firmware's own.
machine::FarPtr FirmwareVector(uint8_t number);
machine::FarPtr ReadVector(uint8_t number);

}  // namespace vpc
