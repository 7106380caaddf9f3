// The program's DOS environment: the NAME=value strings whose segment the
// PSP holds at offset 2Ch.
#pragma once

#include "runtime/bstring.h"

namespace console {

// The value of the variable name (upper case, as DOS keeps the names); an
// unset variable reads as empty.
void ReadEnvironmentVariable(const char *name, runtime::BString &value);

}  // namespace console
