// I/O ports: byte and word in and out.
#include "disk/machine/machine.h"

namespace machine {

uint8_t PortIn(uint16_t port) {
  uint8_t value;
  // Volatile keeps a read whose value goes unused, since reading a port can change device state.
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

uint16_t PortInWord(uint16_t port) {
  uint16_t value;
  asm volatile("inw %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void PortOutWord(uint16_t port, uint16_t value) {
  // A constant port up to FFh may go into the instruction itself; otherwise DX carries it.
  asm volatile("outw %0, %w1" : : "a"(value), "Nd"(port));
}

}  // namespace machine
