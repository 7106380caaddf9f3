// drvclone's run: the virtual PC built from its options and drives, the
// drive line with the pass's progress, and the maps of --map.
#pragma once

#include <vector>

#include "host/drvclone/drives.h"
#include "host/drvclone/options.h"
#include "host/common/progress.h"
#include "vpc/config.h"

namespace host {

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
