// The program's own entry, called by the start-up code once the program is
// loaded (DOS build) or the virtual PC has booted it (host build), and what
// the program tells the platform beside the machine's services.
#pragma once

#include <cstdint>

// Never returns: every program ends through the orderly stop and DOS's exit.
[[noreturn]] void ProgramMain();

namespace machine {

// A pass over a drive: cylinders first to last of drive, every head and
// sector of each, onto the same sectors of targetDrive cylinderOffset lower.
struct PassNote {
  uint8_t drive = 0;
  uint16_t first = 0, last = 0;
  uint16_t heads = 0, sectors = 0;
  uint8_t targetDrive = 0;
  uint16_t cylinderOffset = 0;
};

// The program is about to run pass. Nothing on DOS; the virtual PC keeps it
// for what its front end shows beside the program's screen (the pass's
// progress, the rescue maps).
void NotePass(const PassNote &pass);

}  // namespace machine
