// drvclone's rescue maps (--map FILE): after the pass, what became of each
// sector of the source in FILE and of the target in FILE.target, in GNU
// ddrescue's mapfile format, so that ddrescue can go on where the pass left
// off. Byte ranges follow the firmware's geometry in linear sector order:
// '+' moved, '-' failed, '?' not tried (outside the pass's cylinders, or
// after it stopped).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/drvclone/drives.h"
#include "host/common/progress.h"
#include "vpc/backing_store.h"
#include "vpc/sector_outcomes.h"

namespace host {

constexpr uint64_t MapSectorBytes = 512;

// One drive as its map describes it.
struct MapSide {
  uint64_t sectors = 0;         // the drive's: cylinders x heads x sectors
  uint64_t first = 0, end = 0;  // the pass's linear sectors on it, [first, end)
  bool written = false;         // the pass writes it (the copy's target)
};

struct MapBlock {
  uint64_t sector = 0, count = 0;
  char status = '?';
};

// The blocks of a side, from the last outcome of each of its sectors; only
// the pass's kind of transfer on that side counts. A written sector among
// lost (the drive's, in order) did not reach the drive: '-'.
std::vector<MapBlock> MapBlocks(
    const MapSide &side, const std::vector<vpc::Outcome> &outcomes,
    const std::vector<vpc::LostSectors::Run> &lost = {});
uint64_t BadSectors(const std::vector<MapBlock> &blocks);

struct MapHeader {
  std::string commandLine, startTime, currentTime;
};
// The mapfile: heading comments, the status line (where the pass stopped,
// or finished), the blocks in bytes.
std::string MapText(const MapSide &side, const std::vector<MapBlock> &blocks,
                    const MapHeader &header);

// The refusal of an output file of the run (a map, its .target, the
// screenshot) that is one of the drives, not a regular file, a file of a
// running flpimage's folder or locked by another program: writing it would
// overwrite the image or device, or another program's file. A refusal also
// removes the images this run created, so that nothing is left written. Empty:
// no refusal.
std::string CheckOutputFiles(const std::vector<std::string> &files,
                             std::vector<HostDrive> &drives);

// The refusal of a --map that the run could not write at its end: file or
// file.target cannot be written, or their folder takes no new file. Empty:
// both can be written. Writes nothing.
std::string CheckMapWritable(const std::string &file);

// Notes the start time and has the virtual PC record sector outcomes.
void StartRescueMaps();
// Writes file and file.target from the pass's range, the recorded
// outcomes and the target's lost sectors; returns an error message or empty.
// When no pass ran, or it stopped within the first track (which start-up reads
// as well), it says so and writes nothing.
std::string WriteRescueMaps(const std::string &file,
                            const progress::Range &pass,
                            const std::vector<HostDrive> &drives);

}  // namespace host
