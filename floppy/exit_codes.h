// flpimage's exit codes: 0 for a finished pass and for every ending the
// operator chose at a question, 1 for every failure and for Esc during a pass.
#pragma once

#include <cstdint>

namespace floppy {

constexpr uint8_t ExitCompleted = 0;
constexpr uint8_t ExitFailed = 1;

}  // namespace floppy
