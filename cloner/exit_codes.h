// drvclone's exit codes: 0 when the program ran to its end or F3 ended it,
// 1 when it was aborted (Esc, N, or a refusal of its own).
#pragma once

#include <cstdint>

namespace cloner {

constexpr uint8_t ExitDone = 0;
constexpr uint8_t ExitAborted = 1;

}  // namespace cloner
