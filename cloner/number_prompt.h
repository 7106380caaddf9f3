// The dialog's number prompts: one typed line read as a 16-bit number.
#pragma once

#include <cstdint>

#include "runtime/bstring.h"

namespace cloner {

// Leading blanks skipped, then in full an optional sign and decimal digits
// (fitting a signed 32-bit number) or "$" and hexadecimal digits (fitting 32
// bits); anything else, and an empty line, gives 0. The result is the low 16
// bits of the number, unsigned: "-1" gives 65535, "65536" gives 0.
uint16_t ParseNumber(const runtime::BString &text);

// Reads one line through the console's line input and parses it.
uint16_t ReadNumber();

}  // namespace cloner
