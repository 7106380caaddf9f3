// The primary IDE channel (ports 1F0h-1F7h): two devices over the drives the
// disk firmware uses, device 0 drive 80h and device 1 drive 81h, with the
// task registers, the identify, read and write commands, the 16-bit data
// port and the answers a configuration chooses (vpc::IdeDeviceConfig).
#pragma once

#include <array>
#include <cstdint>

#include "vpc/config.h"

namespace vpc {

enum class IdePhase : uint8_t { Idle, DataIn, DataOut };

struct IdeDevice {
  IdeDeviceConfig config;
  uint8_t status = 0;
  uint8_t error = 0;
  uint32_t commands = 0;   // commands taken so far
  uint32_t busyReads = 0;  // status reads still to show busy
  IdePhase phase = IdePhase::Idle;
  uint8_t command = 0;       // the command of the data phase
  uint16_t sectorsLeft = 0;  // sectors of the command still to move
  Chs at;                    // the sector being moved
  uint16_t word = 0;         // next word of the buffer
  std::array<uint8_t, pc::SectorBytes> buffer{};
};

struct IdeState {
  std::array<IdeDevice, 2> devices;
  // Task registers, written to both devices as on a real channel.
  uint8_t sectorCount = 0, sectorNumber = 0;
  uint8_t cylinderLow = 0, cylinderHigh = 0;
  uint8_t driveHead = 0;
};
extern IdeState ide;

void ResetIde(const Config &config);
bool IsIdePort(uint16_t port);
uint8_t IdeIn(uint16_t port);
void IdeOut(uint16_t port, uint8_t value);
uint16_t IdeInWord();
void IdeOutWord(uint16_t value);

}  // namespace vpc
