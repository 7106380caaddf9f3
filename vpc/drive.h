// A drive of the virtual PC: its medium (a backing store), the geometry the
// firmware reports, the media state and the fault map with an attempt
// counter per faulty sector.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "disk/machine/pc_facts.h"
#include "vpc/config.h"

namespace vpc {

struct Drive {
  uint8_t number = 0;
  Geometry geometry;
  uint8_t floppyType = 0;
  Media media = Media::Present;
  std::shared_ptr<store::BackingStore> store;
  uint8_t *bytes = nullptr;  // the store's mapped bytes, when it has them
  uint64_t mediumSectors = 0;
  std::vector<Fault> faults;
  std::vector<uint32_t> attempts;  // per fault: attempts seen so far

  bool IsFloppy() const { return pc::drive::IsFloppy(number); }
};

struct DriveState {
  std::vector<Drive> drives;
  Drive *byNumber[256] = {};  // into drives, which no longer grows
  uint8_t floppyCount = 0, hardDriveCount = 0;
};
extern DriveState drives;

// Builds the drives of config; an error names the drive at fault.
std::string ResetDrives(const Config &config);
inline Drive *FindDrive(uint8_t number) {
  return drives.byNumber[number];
}

// The fault of a sector that applies to this attempt, or null. Counts the
// attempt against the fault's own counter.
const Fault *FaultFor(Drive &drive, Chs at, bool write);

// Linear sector number of a valid address (sector from 1).
inline uint64_t LinearSector(const Drive &d, Chs at) {
  return (uint64_t(at.cylinder) * d.geometry.heads + at.head) *
             d.geometry.sectors +
         (at.sector - 1);
}

// The address lies inside the geometry and the medium.
inline bool Addressable(const Drive &d, Chs at) {
  const Geometry &g = d.geometry;
  if (at.sector == 0 || at.sector > g.sectors) return false;
  if (at.head >= g.heads || at.cylinder >= g.cylinders) return false;
  return LinearSector(d, at) < d.mediumSectors;
}
// The sector after at, in cylinder, head, sector order.
inline void NextSector(const Drive &d, Chs &at) {
  if (++at.sector <= d.geometry.sectors) return;
  at.sector = 1;
  if (++at.head < d.geometry.heads) return;
  at.head = 0;
  ++at.cylinder;
}

// Moves count bytes between the medium and host memory at sector offset;
// false when the store failed (the firmware reports a status, not the
// store's error).
inline bool ReadMedium(Drive &d, uint64_t sector, void *dst, size_t count) {
  if (d.bytes) {
    std::memcpy(dst, d.bytes + sector * pc::SectorBytes, count);
    return true;
  }
  return !d.store->Read(sector * pc::SectorBytes, dst, count);
}
inline bool WriteMedium(Drive &d, uint64_t sector, const void *src,
                        size_t count) {
  if (d.bytes && !d.store->ReadOnly()) {
    std::memcpy(d.bytes + sector * pc::SectorBytes, src, count);
    return true;
  }
  return !d.store->Write(sector * pc::SectorBytes, src, count);
}

}  // namespace vpc
