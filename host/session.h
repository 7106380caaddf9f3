// One run of the program on the virtual PC: the machine built from the
// options, the host hooks (keys, refresh, bell), the signals, and every
// ending: the final screen, the terminal given back, the drives flushed.
#pragma once

#include <vector>

#include "host/drives.h"
#include "host/options.h"
#include "vpc/config.h"

namespace host {

// Boots config and runs the program on it, the terminal (when there is one)
// showing statusLine below the screen; writes the final screen to
// screenFile when one is named. Never returns, as RunSession.
[[noreturn]] void RunMachine(const vpc::Config &config,
                             const std::string &statusLine,
                             const std::string &screenFile);

// Boots the machine on drives and runs the program. Never returns: the
// process ends with the program's exit code or a status of errors.h.
// faults80: sectors of drive 80h that fail (the demo's).
[[noreturn]] void RunSession(const Options &options,
                             const std::vector<HostDrive> &drives,
                             const std::vector<vpc::Fault> &faults80);

}  // namespace host
