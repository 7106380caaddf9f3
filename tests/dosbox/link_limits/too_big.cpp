// Cannot fit a .COM: 60 KiB of data, code and the 8 KiB stack exceed 64 KiB.
#include "disk/machine/machine.h"
#include "disk/machine/program_main.h"

uint8_t table[0xF000];

void ProgramMain() {
  table[sizeof table - 1] = 1;
  machine::DosExit(table[sizeof table - 1]);
}
