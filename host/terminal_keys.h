// What the terminal sends for keys, decoded into the key words a PC
// keyboard gives (scan code high, character low) and Ctrl-Break.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "vpc/key_script.h"

namespace host {

// Decodes bytes into keys appended to out and returns how many bytes it
// used. Unless final, an escape sequence cut off at the end of bytes is left
// for the next call; when final, a lone ESC is the Esc key. Sequences of no
// known key are dropped.
size_t DecodeKeys(std::string_view bytes, bool final,
                  std::vector<vpc::ScriptItem> &out);

}  // namespace host
