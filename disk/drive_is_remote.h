// Whether DOS reports a drive as remote (a network drive).
#pragma once

namespace disk {

// letter: a to z count as A to Z. True when DOS function 4409h succeeds for
// the drive and sets bit 12 of the device attributes; false otherwise.
bool DriveIsRemote(char letter);

}  // namespace disk
