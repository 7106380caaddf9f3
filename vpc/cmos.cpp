// CMOS ports.
#include "vpc/cmos.h"

#include "disk/machine/pc_facts.h"

namespace vpc {

CmosState cmos;

namespace {

// Type Fh in a nibble: the drive's parameters are user-defined, as set-up
// programs store any drive that is not one of the fixed types 1 to 14.
constexpr uint8_t UserDefinedType = 0x0F;

// High nibble for drive 80h, low nibble for 81h.
uint8_t TypesOfDrives(const Config &config) {
  uint8_t types = 0;
  for (const DriveConfig &d : config.drives) {
    if (d.number == pc::drive::FirstHard) types |= UserDefinedType << 4;
    if (d.number == pc::drive::SecondHard) types |= UserDefinedType;
  }
  return types;
}

}  // namespace

void ResetCmos(const Config &config) {
  cmos = {};
  cmos.bytes = config.cmos;
  cmos.bytes[pc::cmos::HardDiskTypes] =
      config.hardDiskTypes ? *config.hardDiskTypes : TypesOfDrives(config);
}

void CmosOut(uint16_t port, uint8_t value) {
  if (port == pc::cmos::IndexPort)
    cmos.index = value & 0x7F;
  else
    cmos.bytes[cmos.index] = value;
}

// Reading the index port gives FFh, as on most chipsets.
uint8_t CmosIn(uint16_t port) {
  return port == pc::cmos::DataPort ? cmos.bytes[cmos.index] : 0xFF;
}

}  // namespace vpc
