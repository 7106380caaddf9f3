// drvclone end to end under faults of its own: a full disk, the file-size
// limit, a signal during the probe's wait, a second drvclone, loop devices
// (the faults both programs meet are in faults_test.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "tests/host/drvclone_run.h"

namespace host_test {
namespace {

constexpr uint64_t Sector = 512;
constexpr uint64_t Cylinder = 16 * 63 * Sector;  // 16 heads, 63 sectors
constexpr const char *CopyAll = "n0{Enter}{Enter}y";
// Microseconds a sector of the target takes where a test stops a copy in
// the middle: 151 MiB in some 3 s, as slow on a loaded machine as on an
// idle one.
constexpr int SlowTarget = 10;

// --- Standard streams: closed ones are no drive's descriptors (2>&-), and
// --help and --version that cannot be written are no success.
struct StreamCase {
  const char *name;
  std::vector<int> closed;  // of descriptors 0, 1, 2
  const char *output;       // standard output
  std::vector<std::string> args;
  int status;
  const char *says;  // on standard error, when it is open
};

class StandardStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StandardStreamTest, NoImageIsWrittenAndTheStatusTells) {
  const StreamCase &c = GetParam();
  ScratchDir dir;
  WriteFile(dir / "a.img", PatternImage(20 * Cylinder, 1));
  WriteFile(dir / "b.img", PatternImage(20 * Cylinder, 2));
  const auto before = dir.Files();
  dir.CloseStandard(c.closed);
  dir.OutputTo(c.output);
  const RunResult r = dir.Run(c.args);
  EXPECT_EQ(r.status, c.status) << r.errors;
  EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
  EXPECT_TRUE(dir.Files() == before);  // t.img, never written, removed too
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardStreamTest,
    ::testing::Values(
        StreamCase{"ErrorClosed",
                   {2},
                   "/dev/null",
                   {"--hd0", "a.img", "--hd1", "b.img", "--keys", "x"},
                   3,
                   ""},
        StreamCase{"OutputAndErrorClosed",
                   {1, 2},
                   "/dev/null",
                   {"--hd0", "a.img", "--hd1", "b.img", "--keys", "x"},
                   3,
                   ""},
        StreamCase{"AllThreeClosed",
                   {0, 1, 2},
                   "/dev/null",
                   {"--hd0", "a.img", "--hd1", "b.img", "--keys", "x"},
                   3,
                   ""},
        StreamCase{"ErrorClosedNoAtTheLastQuestion",
                   {2},
                   "/dev/null",
                   {"--hd0", "a.img", "--hd1", "t.img:20/16/63", "--keys",
                    "n0{Enter}{Enter}n"},
                   1,
                   ""},
        StreamCase{"HelpToAFullDevice",
                   {},
                   "/dev/full",
                   {"--help"},
                   7,
                   "cannot write standard output: No space left on device"},
        StreamCase{"VersionToAFullDevice",
                   {},
                   "/dev/full",
                   {"--version"},
                   7,
                   "cannot write standard output: No space left on device"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- An output that cannot be written (here past the file-size limit, as on
// a full disk) ends the run with status 7, the drives untouched.
class UnwritableOutputTest
    : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UnwritableOutputTest, EndsWithStatus7) {
  ScratchDir dir;
  WriteFile(dir / "a.img", PatternImage(20 * Cylinder, 1));
  WriteFile(dir / "b.img", PatternImage(20 * Cylinder, 2));
  const auto before = dir.Files();
  dir.LimitFileSize(64);  // the images are only read
  std::vector<std::string> args = {"--hd0", "a.img",  "--hd1",
                                   "b.img", "--keys", "{F3}"};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  const RunResult r = dir.Run(args);
  EXPECT_EQ(r.status, 7) << r.errors;
  EXPECT_NE(r.errors.find("cannot write " + GetParam()[1]), std::string::npos)
      << r.errors;
  EXPECT_TRUE(ReadFile(dir / "a.img") == before.at("a.img"));
  EXPECT_TRUE(ReadFile(dir / "b.img") == before.at("b.img"));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, UnwritableOutputTest,
    ::testing::Values(std::vector<std::string>{"--screen", "screen.txt"},
                      std::vector<std::string>{"--screenshot", "final.png"}),
    [](const auto &info) { return info.param[0].substr(2); });

// --- A target on a full disk: 20.6 MB onto 8 MiB of tmpfs.

class FullTargetTest : public ::testing::TestWithParam<bool> {};  // new?

TEST_P(FullTargetTest, FailedSectorsAreCountedReportedAndNotSuccess) {
  ScratchDir dir;
  SmallTmpfs tmpfs(dir, "8m");
  if (!tmpfs.skipReason().empty()) GTEST_SKIP() << tmpfs.skipReason();
  const uint64_t size = 40 * Cylinder;
  const std::string source = PatternImage(size, 1);
  WriteFile(dir / "source.img", source);
  std::string target = "small/target.img";
  if (!GetParam()) MakeSparse(dir / target, size);  // an existing image
  const RunResult r =
      dir.Run({"--hd0", "source.img", "--hd1", target + ":40/16/63", "--keys",
               CopyAll, "--screen", "screen.txt"});
  EXPECT_EQ(r.status, 6) << r.errors;
  const std::string screen = ReadFile(dir / "screen.txt");
  EXPECT_NE(screen.find("Done!"), std::string::npos) << screen;
  const long bad = CountOnScreen(screen, "sectors on target drive are bad");
  const std::regex summary("(\\d+) sectors did not reach " + target +
                           ", the first of them sector (\\d+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.errors, m, summary)) << r.errors;
  const long lost = std::stol(m[1]), first = std::stol(m[2]);
  EXPECT_EQ(lost, bad);
  // Everything before the first lost sector is there, and the lost ones are
  // all from there on: 8 MiB hold about 16000 sectors.
  EXPECT_GT(first, 8000);
  EXPECT_EQ(uint64_t(first + lost), size / Sector);
  const std::string written = ReadFile(dir / target);
  ASSERT_EQ(written.size(), size);
  EXPECT_TRUE(written.compare(0, uint64_t(first) * Sector, source, 0,
                              uint64_t(first) * Sector) == 0);
}

INSTANTIATE_TEST_SUITE_P(NewAndExisting, FullTargetTest, ::testing::Bool(),
                         [](const auto &info) {
                           return info.param ? "NewImage" : "ExistingImage";
                         });

// --- A target past the file-size limit (ulimit -f): as a full disk, not
// an end by SIGXFSZ.
class FileSizeLimitTest : public ::testing::TestWithParam<bool> {};  // new?

TEST_P(FileSizeLimitTest, WritesPastItFailAsOnAFullDisk) {
  ScratchDir dir;
  const uint64_t size = 40 * Cylinder, limit = 4 << 20;
  const std::string source = PatternImage(size, 1);
  WriteFile(dir / "source.img", source);
  if (!GetParam()) MakeSparse(dir / "target.img", size);
  dir.LimitFileSize(limit);
  const RunResult r =
      dir.Run({"--hd0", "source.img", "--hd1", "target.img:40/16/63", "--keys",
               CopyAll, "--screen", "screen.txt", "--map", "pass.map"});
  EXPECT_EQ(r.status, 6) << r.errors;
  const std::string screen = ReadFile(dir / "screen.txt");
  EXPECT_NE(screen.find("Done!"), std::string::npos) << screen;
  const long bad = CountOnScreen(screen, "sectors on target drive are bad");
  EXPECT_EQ(uint64_t(bad), (size - limit) / Sector) << screen;
  EXPECT_NE(r.errors.find(std::to_string(bad) +
                          " sectors did not reach target.img, the first of "
                          "them sector " +
                          std::to_string(limit / Sector)),
            std::string::npos)
      << r.errors;
  // The map's target side names them.
  char line[64];
  std::snprintf(line, sizeof line, "0x%08lX  0x%08lX  -\n", limit,
                size - limit);
  EXPECT_NE(ReadFile(dir / "pass.map.target").find(line), std::string::npos)
      << ReadFile(dir / "pass.map.target");
  const std::string written = ReadFile(dir / "target.img");
  EXPECT_TRUE(written.compare(0, limit, source, 0, limit) == 0);
}

INSTANTIATE_TEST_SUITE_P(NewAndExisting, FileSizeLimitTest, ::testing::Bool(),
                         [](const auto &info) {
                           return info.param ? "NewImage" : "ExistingImage";
                         });

// A signal while the probe waits for a drive that never becomes ready (no
// key poll for seconds) ends the run as any other: the message, the new
// image that nothing was written to removed.
TEST(StopSignalTest, DuringTheProbesWaitEndsAsDocumented) {
  ScratchDir dir;
  WriteFile(dir / "a.img", PatternImage(20 * Cylinder, 1));
  const RunResult r = dir.Run({"--hd0", "a.img", "--hd1", "t.img:20/16/63",
                               "--ide", "stuck", "--keys", "n"},
                              SIGTERM, 1000);
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.errors;
  EXPECT_NE(r.errors.find("stopped by Terminated"), std::string::npos)
      << r.errors;
  EXPECT_NE(r.errors.find("t.img: nothing was written to this new image; "
                          "removed"),
            std::string::npos)
      << r.errors;
  EXPECT_FALSE(Exists(dir / "t.img"));
}

// --- Locks (the table of both programs is in faults_test.cpp).
// A second drvclone on an image the first one has open.
TEST(LockedImageTest, ASecondDrvcloneIsRefused) {
  ScratchDir dir;
  MakeSparse(dir / "a.img", 1024 * Cylinder);
  MakeSparse(dir / "b.img", 1024 * Cylinder);
  dir.SlowDown("/b.img", SlowTarget);
  RunResult second;
  bool held = false;
  const RunResult first = dir.RunWhile(
      {"--hd0", "a.img", "--hd1", "b.img", "--keys", CopyAll}, 0, [&] {
        const pid_t running = dir.child();
        held = HoldWhenLocks(running, dir / "b.img");
        if (held)
          second = dir.Run({"--hd0", "c.img:20/16/63", "--hd1", "b.img"});
        kill(running, SIGTERM);
        kill(running, SIGCONT);
      });
  ASSERT_TRUE(held) << "the first drvclone never held b.img: " << first.errors;
  EXPECT_EQ(second.status, 2) << second.errors;
  EXPECT_NE(second.errors.find("in use by another program"), std::string::npos)
      << second.errors;
  EXPECT_FALSE(Exists(dir / "c.img"));
  EXPECT_EQ(first.status, 128 + SIGTERM) << first.errors;
}

// --- Loop devices: a file and a loop device over it, two loop devices over
// one file, a partition of a loop device, the file behind a loop device.

// An image with one partition from sector 2048 on: the boot sector's
// partition table, type 83h.
std::string PartitionedImage(uint64_t size) {
  std::string image = PatternImage(size, 3);
  const uint32_t start = 2048, count = uint32_t(size / Sector) - start;
  std::string entry(16, '\0');
  entry[4] = char(0x83);
  for (int i = 0; i < 4; ++i) {
    entry[8 + i] = char(start >> (8 * i));
    entry[12 + i] = char(count >> (8 * i));
  }
  image.replace(446, 16, entry);
  image.replace(462, 48, std::string(48, '\0'));
  image[510] = char(0x55);
  image[511] = char(0xAA);
  return image;
}

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    WriteFile(dir_ / "src.img", PartitionedImage(Size));
    WriteFile(dir_ / "b.img", PatternImage(Size, 4));
    loop_ = Output("losetup -f --show -P '" + (dir_ / "src.img") + "' 2>&1");
    if (loop_.compare(0, 9, "/dev/loop") != 0)
      GTEST_SKIP() << "cannot make a loop device: " << loop_;
    loop2_ = Output("losetup -f --show '" + (dir_ / "src.img") + "' 2>&1");
    if (loop2_.compare(0, 9, "/dev/loop") != 0)
      GTEST_SKIP() << "cannot make a second loop device: " << loop2_;
    // Stacked: a loop over the first loop device, one over the file from
    // its second cylinder on.
    stacked_ = Attach(loop_);
    offset_ = Attach("-o " + std::to_string(Cylinder) + " '" +
                     (dir_ / "src.img") + "'");
    if (stacked_.empty() || offset_.empty())
      GTEST_SKIP() << "cannot stack loop devices";
    // The partition, where the kernel scans the table (some containers
    // do not), and a loop over it.
    const std::string node = loop_ + "p1";
    for (int i = 0; i < 30 && !Exists(node); ++i) usleep(10000);
    if (Exists(node)) partition_ = node;
    if (!partition_.empty()) overPartition_ = Attach(partition_);
    WriteFile(dir_ / "c.img", PatternImage(Size, 5));
    readOnly_ = Attach("-r '" + (dir_ / "c.img") + "'");
  }
  void TearDown() override {
    // The upper loops first: a lower one stays busy under them.
    for (const std::string &loop :
         {overPartition_, stacked_, offset_, loop_, loop2_, readOnly_})
      if (loop.compare(0, 9, "/dev/loop") == 0)
        Output("losetup -d '" + loop + "'");
  }
  // A loop device over what (a path, with losetup's options), or empty.
  static std::string Attach(const std::string &what) {
    const std::string loop = Output("losetup -f --show " + what + " 2>&1");
    return loop.compare(0, 9, "/dev/loop") == 0 ? loop : "";
  }
  // arg with the device it names in place of its name; empty when the
  // kernel made no such device.
  std::string Replace(std::string arg) const {
    for (const auto &[name, value] :
         {std::pair<std::string, std::string>{"LOOP2", loop2_},
          {"LOOP", loop_},
          {"STACKED", stacked_},
          {"OFFSET", offset_},
          {"OVERPART", overPartition_},
          {"READONLY", readOnly_},
          {"PART", partition_}})
      if (arg.compare(0, name.size(), name) == 0)
        return value.empty() ? "" : value + arg.substr(name.size());
    return arg;
  }

  static constexpr uint64_t Size = 20 * Cylinder;
  ScratchDir dir_;
  std::string loop_, loop2_, partition_;
  std::string stacked_;        // a loop over loop_
  std::string offset_;         // a loop over src.img from its 2nd cylinder
  std::string overPartition_;  // a loop over partition_
  std::string readOnly_;       // a read-only loop over c.img
};

struct LoopRefusal {
  const char *name;
  std::vector<std::string> args;  // LOOP, LOOP2, PART: the devices
  const char *message;
};

class LoopRefusalTest : public LoopTest,
                        public ::testing::WithParamInterface<LoopRefusal> {};

TEST_P(LoopRefusalTest, IsRefusedAndNothingIsWritten) {
  std::vector<std::string> args;
  for (const std::string &a : GetParam().args) {
    args.push_back(Replace(a));
    if (args.back().empty())
      GTEST_SKIP() << "the kernel made no partition of " << loop_;
  }
  args.insert(args.end(), {"--keys", CopyAll});
  EXPECT_TRUE(Refused(dir_, args, GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopRefusalTest,
    ::testing::Values(
        LoopRefusal{"FileThenItsLoop",
                    {"--hd0", "src.img", "--hd1", "LOOP"},
                    "src.img: backs the loop device /dev/loop"},
        LoopRefusal{"LoopThenItsFile",
                    {"--hd0", "LOOP", "--hd1", "src.img"},
                    "src.img: backs the loop device /dev/loop"},
        // It opens for writing, then fails every write.
        LoopRefusal{"ReadOnlyDeviceWithoutRo",
                    {"--hd0", "b.img", "--hd1", "READONLY"},
                    "for writing: Read-only file system; add :ro"},
        LoopRefusal{"TwoLoopsOverOneFile",
                    {"--hd0", "LOOP", "--hd1", "LOOP2"},
                    "are the same file or device"},
        LoopRefusal{"PartitionAndTheOtherLoop",
                    {"--hd0", "PART", "--hd1", "LOOP2"},
                    "are the same file or device"},
        LoopRefusal{"LoopAndItsPartition",
                    {"--hd0", "LOOP", "--hd1", "PART"},
                    "are the same file or device"},
        LoopRefusal{"FileReadOnlyThenItsPartition",
                    {"--hd0", "src.img:ro", "--hd1", "PART"},
                    "backs the loop device"},
        LoopRefusal{"BackingFileAgainstAnother",
                    {"--hd0", "b.img", "--hd1", "src.img"},
                    "backs the loop device"},
        LoopRefusal{"ScreenOnALoopDevice",
                    {"--hd0", "b.img", "--hd1", "LOOP", "--screen", "LOOP2"},
                    "not a regular file"},
        // Every output file gets the check --screen's gets.
        LoopRefusal{"MapIsAFileBehindALoopDevice",
                    {"--hd0", "b.img", "--map", "src.img"},
                    "--map src.img: backs the loop device /dev/loop"},
        LoopRefusal{"ScreenshotIsAFileBehindALoopDevice",
                    {"--hd0", "b.img", "--screenshot", "src.img"},
                    "--screenshot src.img: backs the loop device /dev/loop"},
        LoopRefusal{"ScreenIsTheFileBehindADrive",
                    {"--hd0", "b.img", "--hd1", "LOOP", "--screen", "src.img"},
                    "is one of the drives"},
        // Stacked loop devices are the file that finally backs them.
        LoopRefusal{"LoopAndALoopOverIt",
                    {"--hd0", "LOOP:ro", "--hd1", "STACKED"},
                    "are the same file or device"},
        LoopRefusal{"LoopOverALoopAndAnotherLoop",
                    {"--hd0", "STACKED", "--hd1", "LOOP2"},
                    "are the same file or device"},
        LoopRefusal{"LoopOverALoopAndALoopAtAnOffset",
                    {"--hd0", "OFFSET:ro", "--hd1", "STACKED"},
                    "are the same file or device"},
        LoopRefusal{"LoopAtAnOffsetAndItsFile",
                    {"--hd0", "OFFSET", "--hd1", "src.img"},
                    "backs the loop device"},
        LoopRefusal{"LoopOverAPartitionAndTheOtherLoop",
                    {"--hd0", "OVERPART", "--hd1", "LOOP2"},
                    "are the same file or device"},
        LoopRefusal{"LoopOverAPartitionAndAStackedLoop",
                    {"--hd0", "STACKED:ro", "--hd1", "OVERPART"},
                    "are the same file or device"},
        LoopRefusal{
            "ScreenIsTheFileBehindALoopOverALoop",
            {"--hd0", "b.img", "--hd1", "STACKED", "--screen", "src.img"},
            "is one of the drives"}),
    [](const auto &info) { return std::string(info.param.name); });

// A loop device itself is a drive like any other.
TEST_F(LoopTest, CopiesFromALoopDevice) {
  const RunResult r = dir_.Run(
      {"--hd0", loop_, "--hd1", "copy.img:20/16/63", "--keys", CopyAll});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(ReadFile(dir_ / "copy.img") == ReadFile(dir_ / "src.img"));
}

}  // namespace
}  // namespace host_test
