// The guard against tracing: the single-step and breakpoint interrupts (01h,
// 03h) return at once while the program runs, so a debugger's traps do
// nothing; both vectors are given back at the end.
#pragma once

namespace console {

void InstallDebugTrap();
void RemoveDebugTrap();

}  // namespace console
