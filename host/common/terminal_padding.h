// terminfo strings as the terminal is to get them: padding ("$<5>") done.
// Apart from the terminal's other files because <term.h> defines many
// common words as macros.
#pragma once

#include <string>

namespace host::terminal_padding {

// sequence as tputs puts it out; empty for a null or absent capability.
std::string Expanded(const char *sequence);

}  // namespace host::terminal_padding
