// The standard streams of a front end's process.
#pragma once

#include "host/common/errors.h"

namespace host {

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, so
// that no file opened later (a drive, an output) takes one of their numbers
// and receives what is written to standard error or output. First thing in
// main, before anything is opened; a process that cannot open /dev/null
// ends at once with failure (the Linux programs' ExitRefused, on-pc's own).
void KeepStandardDescriptorsTaken(int failure = ExitRefused);

}  // namespace host
