// One run of the program on the virtual PC: the machine built from the
// options, the host hooks (keys, refresh, bell), the signals, and every
// ending: the final screen, the terminal given back, the drives flushed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/drives.h"
#include "host/options.h"
#include "host/progress.h"
#include "vpc/config.h"

namespace host {

// Boots config and runs the program on it, the terminal (when there is one)
// showing statusLine below the screen; writes the final screen to
// screenFile when one is named. Never returns, as RunSession.
[[noreturn]] void RunMachine(const vpc::Config &config,
                             const std::string &statusLine,
                             const std::string &screenFile);
// The same with a line made afresh at each redraw (a few times a second).
[[noreturn]] void RunMachine(const vpc::Config &config,
                             std::function<std::string()> driveLine,
                             const std::string &screenFile);

// Boots the machine on drives and runs the program. Never returns: the
// process ends with the program's exit code or a status of errors.h.
// faults80: sectors of drive 80h that fail (the demo's). passRange: the
// range of the pass the program chose, for the progress in the drive line.
// screenFd: the --screen file opened at the start (OpenScreenFile), or -1.
[[noreturn]] void RunSession(const Options &options,
                             const std::vector<HostDrive> &drives,
                             const std::vector<vpc::Fault> &faults80,
                             progress::Range (*passRange)(), int screenFd);

}  // namespace host
