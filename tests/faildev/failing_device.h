// A real block device that fails as a dying disk does: a loop device over
// the disk file of faildev_fs (a FUSE filesystem of these tests), in a
// fresh folder of its own. Reads and writes of chosen 512-byte sectors
// fail with EIO, those that reach one further on give the part before it;
// each of them costs a chosen delay; the counts of what reached the device can
// be read at any moment. The device, the mount and the folder go when the
// object does, however the test ended.
//
//   faildev::FailingDevice device(bytes, {.badReads = {{5000, 8}}});
//   FAILDEV_REQUIRE(device);      // FAIL under CI=true, else skip
//   ... run a program on device.path() ...
//   EXPECT_LE(device.counts().failingReads(), ...);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace faildev {

constexpr uint64_t Sector = 512;

// count sectors from first on.
struct Run {
  uint64_t first = 0, count = 1;
};

struct Options {
  std::vector<Run> badReads = {};   // reads starting there fail with EIO
  std::vector<Run> badWrites = {};  // writes starting there fail with EIO
  int delayMs = 0;        // spent on each operation that meets a bad sector
  bool readOnly = false;  // the loop device read-only (losetup -r)
};

// What reached the device since it was made: operations as the loop device
// passed them to the disk file (one request can be several: after a short
// read the loop device asks again for the rest).
struct Counts {
  uint64_t reads = 0;
  uint64_t readErrors = 0;  // reads that started on a bad sector: EIO
  uint64_t shortReads = 0;  // reads that stopped before a bad sector
  uint64_t writes = 0;
  uint64_t writeErrors = 0;
  uint64_t shortWrites = 0;
  // Reads that met a bad sector: each costs the disk its retries.
  uint64_t failingReads() const { return readErrors + shortReads; }
  uint64_t failingWrites() const { return writeErrors + shortWrites; }
  Counts operator-(const Counts &before) const;
};

class FailingDevice {
 public:
  // A device of bytes (a whole number of sectors), failing as options say.
  FailingDevice(const std::string &bytes, const Options &options);
  ~FailingDevice();
  FailingDevice(const FailingDevice &) = delete;
  FailingDevice &operator=(const FailingDevice &) = delete;

  // Why the device could not be made (no /dev/fuse, not root, ...); empty
  // when it was.
  const std::string &unavailable() const { return why_; }
  // The loop device, /dev/loopN.
  const std::string &path() const { return loop_; }
  // The device's bytes now (the image file behind it).
  std::string Contents() const;
  Counts counts() const;
  // One line per failed or short operation: "R|W OFFSET SIZE EIO|short N".
  std::string Log() const;
  // The device's folder, free for a test's other files.
  const std::string &folder() const { return folder_; }
  std::string operator/(const std::string &name) const {
    return folder_ + "/" + name;
  }

 private:
  void Make(const std::string &bytes, const Options &options);
  std::string folder_, mount_, loop_, why_;
  bool mounted_ = false;
};

// CI=true: a device that cannot be made is a failure there, a skip
// elsewhere.
inline bool UnderCi() {
  const char *ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

}  // namespace faildev

// Ends the test (a failure under CI=true, else a skip) when device could
// not be made.
#define FAILDEV_REQUIRE(device)                                        \
  do {                                                                 \
    if (!(device).unavailable().empty()) {                             \
      if (::faildev::UnderCi()) {                                      \
        FAIL() << "no failing device: " << (device).unavailable();     \
      }                                                                \
      GTEST_SKIP() << "no failing device: " << (device).unavailable(); \
    }                                                                  \
  } while (0)
