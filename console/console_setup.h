// The console's start-up and its exit handler: the machine state they borrow
// and give back (Ctrl-Break, the debug vectors, the keyboard buffer, the
// cursor shape, the bottom row's colours, the mouse events, the file-open
// mode) and the environment checks.
#pragma once

#include <cstdint>

namespace console {

// ---- Operations

// Runs once, after the kit and its mouse services have started; installs
// CloseConsole in the exit chain first. In drvclone it may stop the program
// with exit code 0 when the heap cannot hold the window stack.
void OpenConsole();

// The console's exit handler: gives back what OpenConsole took. In drvclone
// it also clears the run-time error number, so no error message follows the
// chain.
void CloseConsole();

}  // namespace console
