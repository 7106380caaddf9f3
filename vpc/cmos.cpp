// CMOS ports.
#include "vpc/cmos.h"

#include "disk/machine/pc_facts.h"

namespace vpc {

CmosState cmos;

void ResetCmos(const Config &config) {
  cmos = {};
  cmos.bytes = config.cmos;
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
