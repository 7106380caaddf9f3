// drvclone and flpimage on real failing block devices (failing_device.h):
// every readable sector rescued, exactly the bad ones counted and marked in
// the map, each bad sector read no more often than the program's attempts
// ask, and a target's failed writes known to the sector.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/faildev/failing_device.h"
#include "tests/host/ddrescue_map.h"
#include "tests/host/drvclone_run.h"

namespace host_test {
namespace {

using faildev::FailingDevice;

constexpr uint64_t Sector = 512;
constexpr uint64_t DriveSectors = 20 * 16 * 63;
constexpr uint64_t FloppySectors = 80 * 2 * 18;  // 1.44M

std::set<uint64_t> SectorsOf(const std::vector<faildev::Run> &runs) {
  std::set<uint64_t> sectors;
  for (const faildev::Run &r : runs)
    for (uint64_t s = r.first; s < r.first + r.count; ++s) sectors.insert(s);
  return sectors;
}

std::set<uint64_t> AllBut(uint64_t sectors, const std::set<uint64_t> &but) {
  std::set<uint64_t> all;
  for (uint64_t s = 0; s < sectors; ++s)
    if (!but.count(s)) all.insert(s);
  return all;
}

// The reads of bad sectors in the device's log: a read of one sector is
// an attempt the program asked for (the firmware's, two to a call); a
// longer one is the store's own, a window of its read-ahead, with the rest
// of a short one that the loop device asks for next counted as the same.
struct BadReads {
  std::map<uint64_t, int> attempts;  // per sector
  int windows = 0;
};

BadReads ReadsOfBadSectors(const std::string &log) {
  BadReads seen;
  // Where short reads stopped: the loop device's read of the rest may come
  // after a read of the emulation's, the window being read on its own
  // thread.
  std::multiset<uint64_t> shortEnds;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string op, kind;
    uint64_t at = 0, size = 0, good = 0;
    if (!(fields >> op >> at >> size >> kind) || op != "R") continue;
    if (kind == "short" && fields >> good) {
      ++seen.windows;
      shortEnds.insert(at + good);
      continue;
    }
    if (const auto rest = shortEnds.find(at); rest != shortEnds.end()) {
      shortEnds.erase(rest);
      continue;
    }
    if (size == Sector)
      ++seen.attempts[at / Sector];
    else
      ++seen.windows;
  }
  return seen;
}

// Each bad sector is read as often as the program tries it and no more,
// and each run of them is met by at most one window; sectors of the first
// track (below firstTrack) are read by start-up too, as often as it asks.
void ExpectReadsAsAsked(const FailingDevice &device,
                        const std::vector<faildev::Run> &runs,
                        uint64_t firstTrack) {
  const std::string log = device.Log();
  const BadReads seen = ReadsOfBadSectors(log);
  EXPECT_LE(seen.windows, int(runs.size())) << log;
  const std::set<uint64_t> bad = SectorsOf(runs);
  for (const auto &[sector, attempts] : seen.attempts) {
    EXPECT_TRUE(bad.count(sector)) << "sector " << sector << "\n" << log;
    if (sector < firstTrack)
      EXPECT_GE(attempts, 2) << "sector " << sector << "\n" << log;
    else
      EXPECT_EQ(attempts, 2) << "sector " << sector << "\n" << log;
  }
  for (uint64_t sector : bad)
    EXPECT_TRUE(seen.attempts.count(sector)) << "sector " << sector;
}

// The sectors at which a and b differ (a sector past the end of one
// differs).
std::set<uint64_t> Differing(const std::string &a, const std::string &b) {
  std::set<uint64_t> differ;
  const uint64_t sectors = (std::max(a.size(), b.size()) + Sector - 1) / Sector;
  for (uint64_t s = 0; s < sectors; ++s) {
    const uint64_t at = s * Sector;
    if (at >= a.size() || at >= b.size() ||
        a.compare(at, Sector, b, at, Sector) != 0)
      differ.insert(s);
  }
  return differ;
}

// A number the screen shows in a line like "9 sectors on source drive
// found bad.", or -1.
long CountOnScreen(const std::string &screen, const std::string &rest) {
  std::smatch m;
  return std::regex_search(screen, m, std::regex("(\\d+) " + rest))
             ? std::stol(m[1])
             : -1;
}

// Sets print as their sectors, a run as first-last.
std::string Text(const std::set<uint64_t> &sectors) {
  std::string text;
  for (auto it = sectors.begin(); it != sectors.end();) {
    uint64_t first = *it, last = first;
    while (++it != sectors.end() && *it == last + 1) last = *it;
    text += " " + std::to_string(first);
    if (last != first) text += "-" + std::to_string(last);
  }
  return sectors.empty() ? " (none)" : text;
}

// --- A 20/16/63 source with bad sectors, copied and tested.

struct BadCase {
  const char *name;
  std::vector<faildev::Run> bad;
};

const BadCase DriveCases[] = {
    // A page-aligned run of 8 and one alone, whose 4 KiB page holds 7 good
    // sectors.
    {"RunAndLoneSector", {{5000, 8}, {7257, 1}}},
    {"FirstAndLastSectors", {{0, 4}, {DriveSectors - 4, 4}}},
    {"WholeTrack", {{(10 * 16 + 5) * 63, 63}}},  // cylinder 10, head 5
};

void PrintTo(const BadCase &c, std::ostream *os) {
  *os << c.name;
}

enum class Pass { Copy, Test };
void PrintTo(Pass pass, std::ostream *os) {
  *os << (pass == Pass::Copy ? "copy" : "test");
}

class BadSourceTest
    : public ::testing::TestWithParam<std::tuple<BadCase, Pass>> {};

TEST_P(BadSourceTest, RescuesEveryReadableSectorAndCountsExactlyTheBadOnes) {
  const auto &[c, pass] = GetParam();
  const std::set<uint64_t> bad = SectorsOf(c.bad);
  const std::string source = PatternImage(DriveSectors * Sector, 1);
  FailingDevice device(source, {.badReads = c.bad, .readOnly = true});
  FAILDEV_REQUIRE(device);
  ScratchDir dir;
  // A test pass reads both drives: the target a good copy.
  if (pass == Pass::Test) WriteFile(dir / "target.img", source);
  const RunResult r = dir.Run(
      {"--hd0", device.path() + ":ro", "--hd1",
       pass == Pass::Copy ? "target.img:20/16/63" : "target.img", "--keys",
       pass == Pass::Copy ? "n0{Enter}{Enter}y" : "y0{Enter}{Enter}",
       "--screen", "screen.txt", "--map", "pass.map"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string screen = ReadFile(dir / "screen.txt");
  EXPECT_EQ(CountOnScreen(screen, "sectors on source drive found bad"),
            long(bad.size()))
      << screen;
  ExpectReadsAsAsked(device, c.bad, 63);
  EXPECT_EQ(Text(Blocks(dir, "pass.map", "-")), Text(bad));
  if (pass == Pass::Test) {
    // Read, and not on the target: ddrescue would copy them.
    EXPECT_EQ(Text(Blocks(dir, "pass.map", "?")),
              Text(AllBut(DriveSectors, bad)));
    return;
  }
  EXPECT_EQ(Text(Blocks(dir, "pass.map", "+")),
            Text(AllBut(DriveSectors, bad)));
  const std::string target = ReadFile(dir / "target.img");
  EXPECT_EQ(Text(Differing(target, source)), Text(bad));

  // GNU ddrescue -d on the same device finds the same bad sectors, and
  // every sector it rescued is on drvclone's target as it has it.
  int status = 0;
  const std::string said = Shell(
      dir, std::string(DDRESCUE) + " -d -q " + device.path() + " dd.img dd.map",
      status);
  ASSERT_EQ(status, 0) << said;
  EXPECT_EQ(Text(Blocks(dir, "dd.map", "-")), Text(bad));
  std::set<uint64_t> lost;
  const std::string rescued = ReadFile(dir / "dd.img");
  for (uint64_t s : Differing(target, rescued))
    if (!bad.count(s)) lost.insert(s);
  EXPECT_EQ(Text(lost), Text({})) << "rescued by ddrescue -d, not by drvclone";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSourceTest,
    ::testing::Combine(::testing::ValuesIn(DriveCases),
                       ::testing::Values(Pass::Copy, Pass::Test)),
    [](const auto &info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Pass::Copy ? "Copy" : "Test");
    });

// --- A target whose writes fail at 3 sectors: each of them reported, every
// other sector written.
TEST(BadTargetTest, FailedWritesAreKnownToTheSector) {
  const std::vector<faildev::Run> badWrites = {{1001, 1}, {12345, 2}};
  const std::set<uint64_t> bad = SectorsOf(badWrites);
  const std::string source = PatternImage(DriveSectors * Sector, 1);
  FailingDevice device(PatternImage(DriveSectors * Sector, 2),
                       {.badWrites = badWrites});
  FAILDEV_REQUIRE(device);
  ScratchDir dir;
  WriteFile(dir / "source.img", source);
  const RunResult r = dir.Run({"--hd0", "source.img", "--hd1", device.path(),
                               "--keys", "n0{Enter}{Enter}y", "--screen",
                               "screen.txt", "--map", "pass.map"});
  EXPECT_EQ(r.status, 6) << r.errors;
  EXPECT_NE(r.errors.find("3 sectors did not reach " + device.path() +
                          ", the first of them sector 1001"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(Text(Blocks(dir, "pass.map.target", "-")), Text(bad));
  EXPECT_EQ(Text(Blocks(dir, "pass.map.target", "+")),
            Text(AllBut(DriveSectors, bad)));
  EXPECT_EQ(Text(Differing(device.Contents(), source)), Text(bad))
      << device.Log();
}

// --- flpimage: a 1.44M floppy with bad sectors imaged, and an image
// written back onto a floppy whose writes fail.

const BadCase FloppyCases[] = {
    {"LoneSector", {{1001, 1}}},
    {"FirstAndLastSectors", {{0, 1}, {FloppySectors - 1, 1}}},
    {"WholeTrack", {{(40 * 2 + 1) * 18, 18}}},  // cylinder 40, head 1
};

class BadFloppyTest : public ::testing::TestWithParam<BadCase> {};

// A bad sector goes into the image as zeros, every other one as it is.
TEST_P(BadFloppyTest, ImageHoldsEveryReadableSector) {
  const BadCase &c = GetParam();
  const std::set<uint64_t> bad = SectorsOf(c.bad);
  const std::string floppy = PatternImage(FloppySectors * Sector, 5);
  FailingDevice device(floppy, {.badReads = c.bad, .readOnly = true});
  FAILDEV_REQUIRE(device);
  ScratchDir dir;
  const RunResult r = dir.RunOther(
      FLPIMAGE_PATH, {"--fda", device.path() + ":ro", "--keys", "4ia"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string image = ReadFile(dir / "TAVO-IMG.FIL");
  ASSERT_EQ(image.size(), floppy.size());
  EXPECT_EQ(Text(Differing(image, floppy)), Text(bad));
  for (uint64_t s : bad)
    EXPECT_EQ(image.substr(s * Sector, Sector), std::string(Sector, '\0'))
        << "sector " << s;
  ExpectReadsAsAsked(device, c.bad, 18);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFloppyTest, ::testing::ValuesIn(FloppyCases),
                         [](const auto &info) {
                           return std::string(info.param.name);
                         });

// A floppy whose write fails at one sector: the firmware hears it by the
// end of that sector's track, so the program says so and stops there, as on
// DOS; every sector before it is written, and the sector is named on
// standard error.
TEST(BadFloppyTest, WriteBackStopsAtTheTrackThatFailed) {
  constexpr uint64_t BadSector = 1001;
  const std::string floppy = PatternImage(FloppySectors * Sector, 6);
  const std::string old = PatternImage(FloppySectors * Sector, 7);
  FailingDevice device(old, {.badWrites = {{BadSector, 1}}});
  FAILDEV_REQUIRE(device);
  ScratchDir dir;
  WriteFile(dir / "TAVO-IMG.FIL", floppy);
  const RunResult r = dir.RunOther(
      FLPIMAGE_PATH,
      {"--fda", device.path(), "--keys", "4ra", "--screen", "screen.txt"});
  EXPECT_EQ(r.status, 1) << r.errors;
  std::string screen;  // its lines joined: the message follows the dots
  for (char c : ReadFile(dir / "screen.txt"))
    if (c != '\n') screen += c;
  EXPECT_NE(screen.find("Target floppy has a bad sector or is not properly "
                        "formatted!"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Operation completed."), std::string::npos) << screen;
  EXPECT_NE(r.errors.find("1 sectors did not reach " + device.path() +
                          ", the first of them sector 1001"),
            std::string::npos)
      << r.errors;
  const std::set<uint64_t> differ = Differing(device.Contents(), floppy);
  EXPECT_EQ(Text(std::set<uint64_t>(differ.begin(),
                                    differ.lower_bound(BadSector + 1))),
            Text({BadSector}));
  EXPECT_EQ(device.Contents().substr(BadSector * Sector, Sector),
            old.substr(BadSector * Sector, Sector));
}

}  // namespace
}  // namespace host_test
