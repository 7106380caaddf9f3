// The cloner's link of the exit chain: the closing line of every ending.
#pragma once

namespace cloner {

// Makes the cloner's handler the newest link, keeping the one before it.
void InstallExitHandler();

// Reinstates the previous link, then writes a line break and, for exit code
// 1, "Program aborted!".
void ExitHandler();

}  // namespace cloner
