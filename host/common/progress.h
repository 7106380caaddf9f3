// The progress of the pass for the drive line, from the virtual PC's disk
// traffic: the share of the cylinder range done, the rate and the time left.
// The program's own screen is left alone.
#pragma once

#include <cstdint>
#include <string>

#include "disk/machine/program_main.h"
#include "vpc/traffic.h"

namespace host::progress {

// The pass's range of source sectors, as the program noted it.
using Range = machine::PassNote;

// Sectors of range done once the pass has moved the sector at c, h, s of
// its source (counting that one); 0 for a sector outside the range.
uint64_t SectorsDone(const Range &range, uint16_t c, uint8_t h, uint8_t s);
uint64_t Sectors(const Range &range);

// "37% 12.4 MiB/s 0:42 left": the share done rounded down, the rate of
// source bytes (0 not known yet: no rate, no time left), the time left as
// m:ss or h:mm:ss.
std::string Text(uint64_t done, uint64_t total, double bytesPerSecond);

// The program waited for a key: whatever comes next is no pass yet.
void NoteKeyWait();
// The drive line's progress through range now, empty while no pass runs;
// its rate is taken over the last two seconds, afresh at most four times a
// second.
std::string Now(const Range &range);

}  // namespace host::progress
