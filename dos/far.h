// The real-mode memory the DOS services read and write at segment:offset:
// each DOS supplies it (the virtual PC over its address space, ours for the
// PCs over the PC's own memory).
#pragma once

#include <cstdint>

namespace dos {

uint8_t FarByte(uint16_t segment, uint16_t offset);
uint16_t FarWord(uint16_t segment, uint16_t offset);
void SetFarByte(uint16_t segment, uint16_t offset, uint8_t value);
void SetFarWord(uint16_t segment, uint16_t offset, uint16_t value);

}  // namespace dos
