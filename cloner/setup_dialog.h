// The set-up dialog: test or copy, the source drive, the geometry check, the
// cylinder range and translation, and the last confirmation.
#pragma once

namespace cloner {

// Draws the banner and leads the operator through the questions. Returns only
// when the pass may start, with the cloner state filled; every other answer
// ends the program (F3: exit code 0; a refusal, Esc or N: exit code 1).
void SetupDialog();

}  // namespace cloner
