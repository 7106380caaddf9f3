// The imager's dialog: the banner and the three one-key questions.
#pragma once

namespace floppy {

// Clears the screen, shows the banner and asks for the floppy type, the
// direction and the drive, filling the imager state. Esc at any question
// stops the program with exit code 0.
void ImagerDialog();

}  // namespace floppy
