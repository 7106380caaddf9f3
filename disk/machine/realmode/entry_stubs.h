// Entry stubs of the real-mode seam, shared by its own files only.
#pragma once

#include "disk/machine/machine.h"

namespace machine::realmode {

// The far entry the mouse driver calls (interrupt 33h, 0Ch) for handler; it
// saves every register, switches to the program's data and a stack of its
// own, calls handler with AX to DX and returns far. A null handler gives
// 0000:0000.
FarPtr MouseEventEntry(MouseEventHandler handler);

}  // namespace machine::realmode
