// The I/O port bus: each port's device, every access recorded.
#pragma once

#include <cstdint>

namespace vpc {

uint8_t PortRead(uint16_t port);
void PortWrite(uint16_t port, uint8_t value);
uint16_t PortReadWord(uint16_t port);
void PortWriteWord(uint16_t port, uint16_t value);

}  // namespace vpc
