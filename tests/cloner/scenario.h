// Shared pieces of the drvclone scenarios: two small hard drives with
// recognisable data, the keys to type, and views of a run's result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/harness.h"
#include "vpc/config.h"

namespace cloner_test {

// Byte offset of a sector (sector from 1) on a drive of geometry g.
size_t SectorOffset(const vpc::Geometry &g, uint16_t cylinder, uint8_t head,
                    uint8_t sector);

// A hard drive whose every sector holds bytes that differ from those of any
// other sector and from the same sector of a drive with another seed.
vpc::DriveConfig PatternDrive(uint8_t number, vpc::Geometry g, uint8_t seed);

// The usual pair: 80h and 81h, both with data, the given geometries.
vpc::Config TwoDrives(vpc::Geometry g80, vpc::Geometry g81,
                      const std::string &keys);

// The keys of a whole copy from 80h onto 81h and of a whole test pass.
constexpr const char *CopyAllKeys = "n0{Enter}{Enter}y";
constexpr const char *TestAllKeys = "y0{Enter}{Enter}";

// Firmware reads and writes (13h 02h, 03h) after the start-up census: from
// the first keyboard call on, since the census reads no key.
std::vector<vpc::Entry> PassTransfers(const harness::Result &r);

// The screen rows that are not blank, in order, each without the three
// columns left of the dialog window when it starts with them.
std::vector<std::string> DialogLines(const harness::Result &r);

// The row whose text (trimmed of leading blanks) is text; 0 when none.
int RowOf(const harness::Result &r, const std::string &text);

// The 512 bytes of a sector of drive (final medium of a run, or a medium).
std::vector<uint8_t> SectorBytes(const std::vector<uint8_t> &medium,
                                 const vpc::Geometry &g, uint16_t cylinder,
                                 uint8_t head, uint8_t sector);

}  // namespace cloner_test
