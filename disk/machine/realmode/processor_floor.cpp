// The processor floor's table, read by the start-up's check.
#include "disk/machine/realmode/processor_floor.h"

extern "C"
    [[gnu::used]] constinit const realmode::FloorTable realmode_floor_table =
        realmode::MakeFloorTable();
