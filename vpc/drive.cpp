// Drives: building them from the configuration, faults, medium access.
#include "vpc/drive.h"

#include <cstring>

namespace vpc {

DriveState drives;

namespace {

constexpr uint64_t SectorSize = 512;

std::string Name(uint8_t number) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("drive ") + digits[number >> 4] + digits[number & 15] +
         "h";
}

}  // namespace

std::string ResetDrives(const Config &config) {
  drives = {};
  for (const DriveConfig &c : config.drives) {
    if (FindDrive(c.number)) return Name(c.number) + " is configured twice";
    Drive d;
    d.number = c.number;
    d.geometry = c.geometry;
    d.floppyType = c.floppyType;
    d.media = c.media;
    d.store = c.store;
    if (!d.store) {
      const uint64_t sectors = uint64_t(c.geometry.cylinders) *
                               c.geometry.heads * c.geometry.sectors;
      d.store = MakeMemoryStore(sectors * SectorSize);
    }
    d.bytes = d.store->Data();
    d.mediumSectors = d.store->Size() / SectorSize;
    d.faults = c.faults;
    d.attempts.assign(c.faults.size(), 0);
    if (d.IsFloppy())
      ++drives.floppyCount;
    else
      ++drives.hardDriveCount;
    drives.drives.push_back(std::move(d));
  }
  return {};
}

Drive *FindDrive(uint8_t number) {
  for (Drive &d : drives.drives)
    if (d.number == number) return &d;
  return nullptr;
}

const Fault *FaultFor(Drive &drive, Chs at, bool write) {
  for (size_t i = 0; i < drive.faults.size(); ++i) {
    const Fault &f = drive.faults[i];
    if (f.at.cylinder != at.cylinder || f.at.head != at.head ||
        f.at.sector != at.sector)
      continue;
    if (f.writesOnly && !write) continue;
    const uint32_t attempt = ++drive.attempts[i];
    if (f.failingAttempts == 0 || attempt <= f.failingAttempts) return &f;
  }
  return nullptr;
}

bool Addressable(const Drive &d, Chs at) {
  const Geometry &g = d.geometry;
  if (at.sector == 0 || at.sector > g.sectors) return false;
  if (at.head >= g.heads || at.cylinder >= g.cylinders) return false;
  return LinearSector(d, at) < d.mediumSectors;
}

void NextSector(const Drive &d, Chs &at) {
  if (++at.sector <= d.geometry.sectors) return;
  at.sector = 1;
  if (++at.head < d.geometry.heads) return;
  at.head = 0;
  ++at.cylinder;
}

std::string ReadMedium(Drive &d, uint64_t sector, void *dst, size_t count) {
  if (d.bytes) {
    std::memcpy(dst, d.bytes + sector * SectorSize, count);
    return {};
  }
  return d.store->Read(sector * SectorSize, dst, count);
}

std::string WriteMedium(Drive &d, uint64_t sector, const void *src,
                        size_t count) {
  if (d.bytes && !d.store->ReadOnly()) {
    std::memcpy(d.bytes + sector * SectorSize, src, count);
    return {};
  }
  return d.store->Write(sector * SectorSize, src, count);
}

}  // namespace vpc
