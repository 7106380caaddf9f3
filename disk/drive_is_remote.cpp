#include "disk/drive_is_remote.h"

#include <cstdint>

#include "disk/machine/machine.h"

namespace disk {

namespace {
constexpr uint16_t RemoteBit = 0x1000;
}  // namespace

bool DriveIsRemote(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  // 4409h numbers drives from 1 for A.
  const machine::DosIoctlRegs r =
      machine::DosIsDriveRemote(uint8_t(uint8_t(letter) - 0x40));
  return !r.carry && (r.dx & RemoteBit) != 0;
}

}  // namespace disk
