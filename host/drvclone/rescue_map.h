// drvclone's rescue maps (--map FILE): after the pass, what became of each
// sector of the source in FILE and of the target in FILE.target, in GNU
// ddrescue's mapfile format, so that ddrescue can go on where the pass left
// off. Byte ranges follow the firmware's geometry in linear sector order.
// In FILE, '+' is a sector that is on the target where ddrescue puts it
// (read, written and not lost since), '-' one that could not be read, '?'
// the rest (not tried, or read but not on the target: a test pass, a
// write that failed). In FILE.target, '+' is a sector the pass moved (read
// by a test, written by a copy), '-' one that failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/progress.h"
#include "host/drvclone/drives.h"
#include "store/backing_store.h"
#include "vpc/sector_outcomes.h"

namespace host {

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
    const std::vector<store::LostSectors::Run> &lost = {});
uint64_t BadSectors(const std::vector<MapBlock> &blocks);

// The source's outcomes as the source map counts them: a read counts only
// where its sector is on the target, at the source's sector less shift
// (the sectors of the cylinders the range was moved down by), written and
// not lost since.
std::vector<vpc::Outcome> OnTarget(
    const std::vector<vpc::Outcome> &source,
    const std::vector<vpc::Outcome> &target, uint64_t shift,
    const std::vector<store::LostSectors::Run> &lost);

struct MapHeader {
  std::string commandLine, startTime, currentTime;
  // Where ddrescue must put the source's bytes on the target when the pass
  // moved the range down ("-i BYTES -o 0"), else empty.
  std::string positions = {};
};
// The mapfile: heading comments, the status line (where the pass stopped,
// or finished: from visited, the blocks of what the pass tried), the blocks
// in bytes.
std::string MapText(const MapSide &side, const std::vector<MapBlock> &blocks,
                    const MapHeader &header,
                    const std::vector<MapBlock> &visited);
inline std::string MapText(const MapSide &side,
                           const std::vector<MapBlock> &blocks,
                           const MapHeader &header) {
  return MapText(side, blocks, header, blocks);
}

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
