// The failing device as the kernel's block layer sees it: direct reads and
// writes of the loop device succeed, come short or fail exactly where its
// bad sectors say, the counts follow them, and nothing of it outlives the
// object.
#include "tests/faildev/failing_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace faildev {
namespace {

constexpr uint64_t Sectors = 20 * 16 * 63;

// Every sector different: its number in the first four bytes.
std::string Pattern(uint64_t sectors, uint8_t seed) {
  std::string bytes(sectors * Sector, '\0');
  for (uint64_t i = 0; i < bytes.size(); ++i)
    bytes[i] = i % Sector < 4 ? char((i / Sector) >> (8 * (i % Sector)))
                              : char(i * 7 + seed);
  return bytes;
}

// A buffer aligned for O_DIRECT.
struct Aligned {
  explicit Aligned(size_t size) : size(size) {
    data =
        static_cast<char *>(std::aligned_alloc(4096, (size + 4095) & ~4095ul));
  }
  ~Aligned() { std::free(data); }
  char *data;
  size_t size;
};

// A direct transfer of sectors from first on: bytes moved, or -errno.
long Direct(const std::string &device, bool write, uint64_t first,
            uint64_t sectors, Aligned &buffer) {
  const int fd = open(device.c_str(), (write ? O_WRONLY : O_RDONLY) | O_DIRECT);
  if (fd < 0) return -errno;
  const ssize_t n =
      write ? pwrite(fd, buffer.data, sectors * Sector, off_t(first * Sector))
            : pread(fd, buffer.data, sectors * Sector, off_t(first * Sector));
  const long result = n < 0 ? -errno : long(n);
  close(fd);
  return result;
}

const Options Bad = {
    .badReads = {{5000, 8}, {7257, 1}}, .badWrites = {{300, 2}}, .delayMs = 0};

struct ReadCase {
  const char *name;
  uint64_t first, sectors;
  long result;  // bytes, or -EIO
  Counts counts;
};

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, GivesGoodSectorsAndFailsAtBadOnes) {
  const ReadCase &c = GetParam();
  const std::string bytes = Pattern(Sectors, 1);
  FailingDevice device(bytes, Bad);
  FAILDEV_REQUIRE(device);
  const Counts before = device.counts();
  Aligned buffer(c.sectors * Sector);
  ASSERT_EQ(Direct(device.path(), false, c.first, c.sectors, buffer), c.result)
      << device.Log();
  if (c.result > 0) {
    EXPECT_TRUE(std::string(buffer.data, size_t(c.result)) ==
                bytes.substr(c.first * Sector, size_t(c.result)));
  }
  const Counts got = device.counts() - before;
  EXPECT_EQ(got.reads, c.counts.reads) << device.Log();
  EXPECT_EQ(got.readErrors, c.counts.readErrors) << device.Log();
  EXPECT_EQ(got.shortReads, c.counts.shortReads) << device.Log();
  EXPECT_EQ(got.writes, 0u);
}

// A request that reaches a bad sector: the loop device gets the part before
// it, asks again from the bad sector, and fails the request.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTest,
    ::testing::Values(ReadCase{"GoodBeforeARun", 4999, 1, 512, {1, 0, 0}},
                      ReadCase{"FirstOfARun", 5000, 1, -EIO, {1, 1, 0}},
                      ReadCase{"LastOfARun", 5007, 1, -EIO, {1, 1, 0}},
                      ReadCase{"GoodAfterARun", 5008, 1, 512, {1, 0, 0}},
                      ReadCase{"GoodBesideALoneOne", 7256, 1, 512, {1, 0, 0}},
                      ReadCase{"GoodPageBeforeARun", 4992, 8, 4096, {1, 0, 0}},
                      ReadCase{"PageWithALoneOne", 7256, 8, -EIO, {2, 1, 1}},
                      ReadCase{"StartingOnARun", 5000, 16, -EIO, {1, 1, 0}},
                      ReadCase{"LastSector", Sectors - 1, 1, 512, {1, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WriteTest, WritesGoodSectorsAndFailsAtBadOnesLeavingThemAsTheyWere) {
  const std::string bytes = Pattern(Sectors, 1);
  FailingDevice device(bytes, Bad);
  FAILDEV_REQUIRE(device);
  Aligned buffer(8 * Sector);
  std::memset(buffer.data, 0xA5, buffer.size);
  // Sectors 296-303: 296-299 written, the loop device asks again at 300,
  // which fails; 302 and 303 are never asked for.
  EXPECT_EQ(Direct(device.path(), true, 296, 8, buffer), -EIO);
  EXPECT_EQ(Direct(device.path(), true, 301, 1, buffer), -EIO);
  EXPECT_EQ(Direct(device.path(), true, 302, 1, buffer), long(Sector));
  std::string expected = bytes;
  expected.replace(296 * Sector, 4 * Sector, 4 * Sector, char(0xA5));
  expected.replace(302 * Sector, Sector, Sector, char(0xA5));
  EXPECT_TRUE(device.Contents() == expected);
  const Counts got = device.counts();
  EXPECT_EQ(got.writes, 4u) << device.Log();
  EXPECT_EQ(got.writeErrors, 2u) << device.Log();
  EXPECT_EQ(got.shortWrites, 1u) << device.Log();
  // Bad for writes only: it reads.
  EXPECT_EQ(Direct(device.path(), false, 300, 1, buffer), long(Sector));
}

TEST(ReadOnlyTest, RefusesToOpenForWriting) {
  FailingDevice device(Pattern(64, 2), {.readOnly = true});
  FAILDEV_REQUIRE(device);
  Aligned buffer(Sector);
  EXPECT_LT(Direct(device.path(), true, 0, 1, buffer), 0);
  EXPECT_EQ(Direct(device.path(), false, 63, 1, buffer), long(Sector));
  EXPECT_EQ(device.counts().writes, 0u);
}

// What the object leaves: no loop device over its file, no mount, no
// folder.
std::string Listing(const char *command) {
  std::string out;
  if (FILE *p = popen(command, "r")) {
    char line[512];
    while (fgets(line, sizeof line, p)) out += line;
    pclose(p);
  }
  return out;
}

TEST(CleanupTest, NothingOfTheDeviceOutlivesIt) {
  std::string folder, loop;
  {
    FailingDevice device(Pattern(64, 3), {.badReads = {{10, 1}}});
    FAILDEV_REQUIRE(device);
    folder = device.folder();
    loop = device.path();
    EXPECT_NE(Listing("losetup -a").find(folder), std::string::npos);
    Aligned buffer(Sector);
    EXPECT_EQ(Direct(loop, false, 10, 1, buffer), -EIO);
  }
  EXPECT_EQ(Listing("losetup -a").find(folder), std::string::npos);
  EXPECT_EQ(Listing("cat /proc/mounts").find(folder), std::string::npos);
  EXPECT_NE(access(folder.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace faildev
