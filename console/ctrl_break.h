// Ctrl-Break: DOS's extended checking switched off and interrupt 1Bh turned
// into a two-tone beep for the run; both given back at the end.
#pragma once

#include <cstdint>

#include "disk/machine/machine.h"

namespace console {

// ---- State

extern bool SavedBreakState;              // DOS extended checking at start
extern machine::FarPtr SavedBreakVector;  // interrupt 1Bh at start

// ---- Operations

// Keeps the checking state and switches it off; keeps interrupt 1Bh and
// points it at CtrlBreakHandler.
void TakeOverCtrlBreak();
// Puts interrupt 1Bh back.
void RestoreBreakVector();
// Sets DOS extended checking back to the state found at start.
void RestoreBreakState();

// Runs inside the keyboard interrupt: sounds TwoToneBeep and returns without
// passing the event on, so the program goes on where it was.
void CtrlBreakHandler();

}  // namespace console
