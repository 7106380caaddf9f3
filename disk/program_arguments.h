// What DOS hands the program at its start: the path of its own file (after
// the environment) and the command-line parameters (the command tail in the
// PSP).
#pragma once

#include <cstdint>

#include "runtime/bstring.h"

namespace disk {

// The program's own path as DOS stored it behind the environment; empty
// when DOS stored none.
void ReadProgramPath(runtime::BString &path);

// Parameters are the runs of characters between blanks and tabs.
uint8_t ParameterCount();
// Parameter index (from 1); empty past the last.
void ReadParameter(uint8_t index, runtime::BString &parameter);

}  // namespace disk
