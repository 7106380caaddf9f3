// Helpers that build parts of a configuration.
#include "vpc/config.h"

namespace vpc {

// With attempts 0 the fault has no limit, so the result equals that of AlwaysFails.
Fault FailsFirst(Chs at, uint32_t attempts) {
  Fault f;
  f.at = at;
  f.failingAttempts = attempts;
  return f;
}

Fault AlwaysFails(Chs at) {
  Fault f;
  f.at = at;
  return f;
}

Fault FailsWrites(Chs at) {
  Fault f;
  f.at = at;
  f.writesOnly = true;
  return f;
}

// failingAttempts stays 0, so every attempt at the sector fails, each after moving the same
// partial data.
Fault FailsAfterBytes(Chs at, uint16_t bytes) {
  Fault f;
  f.at = at;
  f.partialBytes = bytes;
  return f;
}

DriveConfig HardDrive(uint8_t number, uint16_t cylinders, uint16_t heads,
                      uint16_t sectors) {
  DriveConfig d;
  d.number = number;
  d.geometry = {cylinders, heads, sectors};
  return d;
}

DriveConfig FloppyDrive(uint8_t number, FloppyType type) {
  DriveConfig d;
  d.number = number;
  d.floppyType = type;
  // The geometry comes from the table row with this CMOS type; a type that matches no row leaves
  // it at 0/0/0.
  for (const pc::floppy::Type &t : pc::floppy::Types)
    if (t.cmos == type) d.geometry = {t.cylinders, t.heads, t.sectors};
  return d;
}

}  // namespace vpc
