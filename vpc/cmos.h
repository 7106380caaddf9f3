// CMOS RAM behind ports 70h (index, bit 7 the NMI mask) and 71h (data).
#pragma once

#include <array>
#include <cstdint>

#include "vpc/config.h"

namespace vpc {

struct CmosState {
  std::array<uint8_t, 128> bytes{};
  uint8_t index = 0;
};
extern CmosState cmos;

void ResetCmos(const Config &config);
void CmosOut(uint16_t port, uint8_t value);
uint8_t CmosIn(uint16_t port);

}  // namespace vpc
