// Drives: building them from the configuration, and their faults.
#include "vpc/drive.h"

namespace vpc {

// Builds the drive table and decides which sector accesses fail. ResetDrives must run before
// FindDrive can find a drive. FaultFor changes the attempt counters of the drive it is given, so
// asking twice about a faulty sector counts as two attempts.
DriveState drives;

namespace {

std::string Name(uint8_t number) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("drive ") + digits[number >> 4] + digits[number & 15] +
         "h";
}

}  // namespace

std::string ResetDrives(const Config &config) {
  drives = {};
  drives.drives.reserve(config.drives.size());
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
      d.store = store::MakeMemoryStore(sectors * pc::SectorBytes);
    }
    d.bytes = d.store->Data();
    d.mediumSectors = d.store->Size() / pc::SectorBytes;
    d.faults = c.faults;
    d.attempts.assign(c.faults.size(), 0);
    if (d.IsFloppy())
      ++drives.floppyCount;
    else
      ++drives.hardDriveCount;
    drives.drives.push_back(std::move(d));
    drives.byNumber[c.number] = &drives.drives.back();
  }
  return {};
}

const Fault *FaultFor(Drive &drive, Chs at, bool write) {
  for (size_t i = 0; i < drive.faults.size(); ++i) {
    const Fault &f = drive.faults[i];
    if (f.at.cylinder != at.cylinder || f.at.head != at.head ||
        f.at.sector != at.sector)
      continue;
    if (f.writesOnly && !write) continue;
    const uint32_t attempt = ++drive.attempts[i];
    // With failingAttempts 2, attempts 1 and 2 fail and the third goes on to the next fault in the
    // map; 0 fails every time.
    if (f.failingAttempts == 0 || attempt <= f.failingAttempts) return &f;
  }
  return nullptr;
}

}  // namespace vpc
