// Facts about the environment the program runs in, settled at start-up and
// read by the disk and console services alike.
#pragma once

namespace console {

// ---- State

// The program runs under Windows NT (or on a DOS of 10.00 or later, which the
// census treats the same): every firmware transfer to a drive above 01h is
// refused then.
extern bool RunningUnderNT;

}  // namespace console
