#include "console/ctrl_break.h"

#include "console/beep.h"
#include "disk/machine/pc_facts.h"

namespace console {

bool SavedBreakState;
machine::FarPtr SavedBreakVector;

namespace {
constexpr uint8_t CtrlBreakVector = pc::vector::CtrlBreak;
}  // namespace

void TakeOverCtrlBreak() {
  SavedBreakState = machine::DosGetBreak() != 0;
  machine::DosSetBreak(0);
  SavedBreakVector = machine::DosGetVector(CtrlBreakVector);
  machine::DosSetVector(CtrlBreakVector,
                        machine::InterruptEntry(CtrlBreakHandler));
}

void RestoreBreakVector() {
  machine::DosSetVector(CtrlBreakVector, SavedBreakVector);
}

void RestoreBreakState() {
  machine::DosSetBreak(SavedBreakState ? 1 : 0);
}

// The entry stub saves the registers and loads the program's data segment.
void CtrlBreakHandler() {
  TwoToneBeep();
}

}  // namespace console
