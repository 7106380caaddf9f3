// What became of each sector the program moved through the disk firmware:
// the outcome of its last transfer, per drive, for the front end's rescue
// maps. Off until started, so a run without maps pays nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "vpc/config.h"

namespace vpc {

enum class Outcome : uint8_t { None, Read, ReadFailed, Written, WriteFailed };

struct SectorOutcomeState {
  bool recording = false;
  // Indexed by drive number, then by linear sector; sized to the drive's
  // geometry, and sized anew (emptied) when a drive of another geometry
  // takes that number.
  std::vector<Outcome> drive[256];
};
extern SectorOutcomeState sectorOutcomes;

// Drops what was recorded and records from now on.
void StartSectorOutcomes();
// Drops what was recorded and records nothing: a machine booted anew.
void ResetSectorOutcomes();

// Notes the last outcome of a transfer of the sector at on a drive of
// geometry g; an address outside g is nobody's sector and is not noted.
void RecordSectorOutcome(uint8_t drive, const Geometry &g, Chs at, bool write,
                         bool ok);
// The same, inline, so that a run that records nothing makes no call.
inline void NoteSectorOutcome(uint8_t drive, const Geometry &g, Chs at,
                              bool write, bool ok) {
  if (sectorOutcomes.recording) RecordSectorOutcome(drive, g, at, write, ok);
}

// Notes count sectors from at as failed: the medium refused the call (write
// protected, absent, unformatted) before any moved.
void NoteRefusedSectors(uint8_t drive, const Geometry &g, Chs at, uint8_t count,
                        bool write);

// The outcomes of one drive, by linear sector; empty when it saw none.
const std::vector<Outcome> &SectorOutcomes(uint8_t drive);

}  // namespace vpc
