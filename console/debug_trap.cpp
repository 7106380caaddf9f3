/*
 * Keeps the current handlers of both vectors, then points them at an entry that only returns.
 */
#include "console/debug_trap.h"

#include "disk/machine/machine.h"

namespace console {

namespace {

constexpr uint8_t SingleStepVector = 0x01, BreakpointVector = 0x03;

machine::FarPtr SavedSingleStep, SavedBreakpoint;

}  // namespace

void InstallDebugTrap() {
  // Saving comes before replacing; a second install without a removal in between would keep the
  // return-only entry as the original.
  SavedSingleStep = machine::DosGetVector(SingleStepVector);
  SavedBreakpoint = machine::DosGetVector(BreakpointVector);
  machine::DosSetVector(SingleStepVector, machine::ReturnOnlyEntry());
  machine::DosSetVector(BreakpointVector, machine::ReturnOnlyEntry());
}

void RemoveDebugTrap() {
  machine::DosSetVector(SingleStepVector, SavedSingleStep);
  machine::DosSetVector(BreakpointVector, SavedBreakpoint);
}

}  // namespace console
