// The imager's link of the exit chain: the image file closed, the open mode
// given back, the final message and the bell, at every ending after start-up.
#pragma once

namespace floppy {

// Makes the imager's handler the newest link, keeping the one before it.
void InstallExitHandler();

// Closes the image file, restores the file-open mode, prints "Operation
// completed." for exit code 0 and "Operation failed." otherwise (after a line
// break when the image file was open), reinstates the previous link and rings
// the bell.
void ExitHandler();

}  // namespace floppy
