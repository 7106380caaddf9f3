// The last outcome of every sector transfer, per drive.
#include "vpc/sector_outcomes.h"

namespace vpc {

// Keeps the latest outcome of each sector in one table per drive number, all in this shared state.
// Successful and failed transfers alike pass the inline check of the recording flag before they
// reach RecordSectorOutcome, and a refused call is spread over its sectors one at a time.
SectorOutcomeState sectorOutcomes;

void StartSectorOutcomes() {
  sectorOutcomes = {};
  sectorOutcomes.recording = true;
}

void ResetSectorOutcomes() {
  sectorOutcomes = {};
}

void RecordSectorOutcome(uint8_t drive, const Geometry &g, Chs at, bool write,
                         bool ok) {
  if (at.sector == 0 || at.sector > g.sectors || at.head >= g.heads ||
      at.cylinder >= g.cylinders)
    return;
  std::vector<Outcome> &sectors = sectorOutcomes.drive[drive];
  const size_t total = size_t(g.cylinders) * g.heads * g.sectors;
  if (sectors.size() != total) sectors.assign(total, Outcome::None);
  // Sectors count from 1, cylinders and heads from 0. With 2 heads and 9 sectors, cylinder 1, head
  // 0, sector 1 gives (1 * 2 + 0) * 9 + 0 = 18.
  const size_t lba =
      (size_t(at.cylinder) * g.heads + at.head) * g.sectors + (at.sector - 1);
  sectors[lba] = write ? (ok ? Outcome::Written : Outcome::WriteFailed)
                       : (ok ? Outcome::Read : Outcome::ReadFailed);
}

void NoteRefusedSectors(uint8_t drive, const Geometry &g, Chs at, uint8_t count,
                        bool write) {
  for (uint8_t i = 0; i < count; ++i) {
    NoteSectorOutcome(drive, g, at, write, false);
    // Carries sector into head and head into cylinder; addresses past the last cylinder are
    // dropped by the range check in RecordSectorOutcome.
    if (++at.sector <= g.sectors) continue;
    at.sector = 1;
    if (++at.head < g.heads) continue;
    at.head = 0;
    ++at.cylinder;
  }
}

const std::vector<Outcome> &SectorOutcomes(uint8_t drive) {
  return sectorOutcomes.drive[drive];
}

}  // namespace vpc
