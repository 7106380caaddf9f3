// The line beside the program's screen: the drives and, during the pass,
// its progress.
#pragma once

#include <string>
#include <vector>

#include "host/drvclone/drives.h"

namespace host {

// At most 80 columns: each drive as DriveText gives it, then progress; the
// drives give way to the progress where both do not fit.
std::string DriveLine(const std::vector<HostDrive> &drives,
                      const std::string &progress);

}  // namespace host
