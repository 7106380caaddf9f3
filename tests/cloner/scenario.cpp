/*
 * Builds the two patterned drives a cloning run works on and reads back what the run left behind.
 * PatternDrive fills a memory store, TwoDrives pairs two of them with a key script, and once the
 * run is over the other functions filter its recorded calls or read its screen and medium. Nothing
 * is shared between calls.
 */
#include "tests/cloner/scenario.h"

namespace cloner_test {

size_t SectorOffset(const vpc::Geometry &g, uint16_t cylinder, uint8_t head,
                    uint8_t sector) {
  // Sectors count from 1, cylinders and heads from 0. With 4 heads and 17 sectors, cylinder 1,
  // head 2, sector 3 gives (1 * 4 + 2) * 17 + 2 = 104, so byte 53248.
  const size_t lba =
      (size_t(cylinder) * g.heads + head) * g.sectors + (sector - 1);
  return lba * 512;
}

vpc::DriveConfig PatternDrive(uint8_t number, vpc::Geometry g, uint8_t seed) {
  vpc::DriveConfig drive =
      vpc::HardDrive(number, g.cylinders, g.heads, g.sectors);
  std::vector<uint8_t> bytes(size_t(g.cylinders) * g.heads * g.sectors * 512);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const size_t sector = i / 512;
    // The sum is cut to eight bits. Seed 1 starts sector 0 with 38, 41, 44 and sector 1 with 49;
    // seed 2 starts sector 0 with 75.
    bytes[i] = uint8_t(seed * 37 + sector * 11 + (i % 512) * 3 + 1);
  }
  drive.store = store::MakeMemoryStore(bytes);
  return drive;
}

vpc::Config TwoDrives(vpc::Geometry g80, vpc::Geometry g81,
                      const std::string &keys) {
  vpc::Config config;
  config.drives = {PatternDrive(0x80, g80, 1), PatternDrive(0x81, g81, 2)};
  config.keyScript = keys;
  return config;
}

std::vector<vpc::Entry> PassTransfers(const harness::Result &r) {
  std::vector<vpc::Entry> transfers;
  bool afterCensus = false;
  for (const vpc::Entry &e : r.traffic.entries) {
    if (e.kind != vpc::Entry::Kind::Call) continue;
    if (e.interrupt == 0x16) afterCensus = true;
    if (!afterCensus || e.interrupt != 0x13) continue;
    if (e.ah() == 0x02 || e.ah() == 0x03) transfers.push_back(e);
  }
  return transfers;
}

std::vector<std::string> DialogLines(const harness::Result &r) {
  std::vector<std::string> lines;
  for (int row = 1; row <= 25; ++row) {
    std::string text = r.Row(row);
    if (text.empty()) continue;
    // Exactly three blanks go, so deeper indentation stays visible to the caller.
    if (text.rfind("   ", 0) == 0) text.erase(0, 3);
    lines.push_back(text);
  }
  return lines;
}

int RowOf(const harness::Result &r, const std::string &text) {
  for (int row = 1; row <= 25; ++row) {
    const std::string line = r.Row(row);
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line.substr(start) == text) return row;
  }
  return 0;
}

std::vector<uint8_t> SectorBytes(const std::vector<uint8_t> &medium,
                                 const vpc::Geometry &g, uint16_t cylinder,
                                 uint8_t head, uint8_t sector) {
  const size_t at = SectorOffset(g, cylinder, head, sector);
  return {medium.begin() + at, medium.begin() + at + 512};
}

}  // namespace cloner_test
