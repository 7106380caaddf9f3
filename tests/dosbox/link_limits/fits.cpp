// Fits a .COM: 48 KiB of data beside the code and the stack.
#include "disk/machine/machine.h"
#include "disk/machine/program_main.h"

uint8_t table[0xC000];

void ProgramMain() {
  table[sizeof table - 1] = 1;
  machine::DosExit(table[sizeof table - 1]);
}
