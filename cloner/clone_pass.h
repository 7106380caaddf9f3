// The clone pass: every sector of the chosen cylinder range, copied onto the
// target (copy mode) or read on both drives (test mode).
#pragma once

#include <cstdint>

namespace cloner {

// Runs the pass over the cloner state, counts and reports bad sectors and
// writes the summary. Returns the program's exit code: 1 when Esc stopped the
// pass, 0 when it ran to its end.
uint8_t ClonePass();

}  // namespace cloner
