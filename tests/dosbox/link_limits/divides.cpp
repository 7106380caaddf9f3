// Divides 64-bit values: the compiler calls a helper the DOS build lacks.
#include "disk/machine/machine.h"
#include "disk/machine/program_main.h"

volatile uint64_t dividend = 1000000000000;
volatile uint64_t divisor = 7;

void ProgramMain() {
  machine::DosExit(static_cast<uint8_t>(dividend / divisor));
}
