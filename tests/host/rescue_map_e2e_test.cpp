// drvclone --map end to end, checked with GNU ddrescue itself: ddrescuelog
// reads both maps and counts the bad sectors the screen counts, and
// ddrescue resuming from the source map tries exactly what is not on the
// target yet, and leaves the target a whole copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "tests/host/ddrescue_map.h"
#include "tests/host/drvclone_run.h"

namespace host_test {
namespace {

constexpr uint64_t CylinderSectors = 16 * 63;
constexpr uint64_t DemoSectors = 20 * CylinderSectors;
constexpr uint64_t DemoBadSector = (7 * 16 + 3) * 63 + 11;  // cyl 7 h 3 s 12

// The sectors ddrescue reads when it goes on from a copy of map with one
// retry pass, from its log of reads.
std::set<uint64_t> TriedByDdrescue(const ScratchDir &dir,
                                   const std::string &source,
                                   const std::string &target,
                                   const std::string &map,
                                   const std::string &positions = "") {
  int status = 0;
  Shell(dir, "cp " + map + " resume.map", status);
  const std::string said =
      Shell(dir,
            std::string(DDRESCUE) + " -r1 --log-reads=reads.log " + positions +
                " " + source + " " + target + " resume.map",
            status);
  EXPECT_EQ(status, 0) << said;
  std::set<uint64_t> tried;
  std::istringstream in(ReadFile(dir / "reads.log"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    uint64_t pos = 0, size = 0;
    if (std::sscanf(line.c_str(), "%lx %lu", &pos, &size) != 2) continue;
    for (uint64_t s = pos / 512; s < (pos + size + 511) / 512; ++s)
      tried.insert(s);
  }
  return tried;
}

std::set<uint64_t> Range(uint64_t first, uint64_t end) {
  std::set<uint64_t> r;
  for (uint64_t s = first; s < end; ++s) r.insert(s);
  return r;
}

struct DemoCase {
  const char *name;
  const char *keys;
  uint64_t first, end;        // the source sectors the pass visits
  uint64_t targetFirst;       // where they land on the target
  const char *sourceBadLine;  // as the screen shows it
  bool copies;                // a copy, not a test pass
  const char *positions;      // ddrescue's, for the range moved down
};

class DemoMapTest : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoMapTest, DdrescueReadsTheMapsAndRetriesWhatThePassMissed) {
  const DemoCase &c = GetParam();
  ScratchDir dir;
  const RunResult r = dir.Run(
      {"--demo", "--keys", c.keys, "--map", "pass.map", "--screen", "s.txt"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(ReadFile(dir / "s.txt").find(c.sourceBadLine), std::string::npos);

  const std::set<uint64_t> bad = Blocks(dir, "pass.map", "-");
  const bool badInRange = DemoBadSector >= c.first && DemoBadSector < c.end;
  EXPECT_EQ(bad, badInRange ? std::set<uint64_t>{DemoBadSector}
                            : std::set<uint64_t>{});
  std::set<uint64_t> moved = Range(c.first, c.end);
  moved.erase(DemoBadSector);
  // '+' only where the sector is on the target: nothing after a test.
  const std::set<uint64_t> onTarget = c.copies ? moved : std::set<uint64_t>{};
  EXPECT_EQ(Blocks(dir, "pass.map", "+"), onTarget);
  EXPECT_EQ(Blocks(dir, "pass.map", "+-?").size(), DemoSectors);
  if (*c.positions) {
    EXPECT_NE(r.errors.find(std::string("ddrescue -r1 ") + c.positions),
              std::string::npos)
        << r.errors;
  }

  // The target: every sector of the pass moved, none failed.
  EXPECT_EQ(Blocks(dir, "pass.map.target", "-"), std::set<uint64_t>{});
  EXPECT_EQ(Blocks(dir, "pass.map.target", "+"),
            Range(c.targetFirst, c.targetFirst + (c.end - c.first)));

  // ddrescue's domain starts where the moved range does.
  const uint64_t shift = c.first - c.targetFirst;
  std::set<uint64_t> missed = Range(shift, DemoSectors);
  for (uint64_t s : onTarget) missed.erase(s);
  EXPECT_EQ(TriedByDdrescue(dir, "demo/source.img", "demo/target.img",
                            "pass.map", c.positions),
            missed);
  // The demo's bad sector fails in the virtual PC only, so ddrescue reads
  // it: the target is now the source, moved down by the shift.
  const std::string source = ReadFile(dir / "demo/source.img");
  const std::string target = ReadFile(dir / "demo/target.img");
  const size_t bytes = size_t(DemoSectors - shift) * 512;
  ASSERT_GE(target.size(), bytes);
  EXPECT_TRUE(target.compare(0, bytes, source, shift * 512, bytes) == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, DemoMapTest,
    ::testing::Values(
        DemoCase{"WholeCopy", "n0{Enter}{Enter}y", 0, DemoSectors, 0,
                 "1 sectors on source drive found bad.", true, ""},
        DemoCase{"WholeTest", "y0{Enter}{Enter}", 0, DemoSectors, 0,
                 "1 sectors on source drive found bad.", false, ""},
        DemoCase{"CylindersFiveToNine", "n09{Enter}5{Enter}ny",
                 5 * CylinderSectors, 10 * CylinderSectors, 5 * CylinderSectors,
                 "1 sectors on source drive found bad.", true, ""},
        DemoCase{"TranslatedDown", "n09{Enter}5{Enter}yy", 5 * CylinderSectors,
                 10 * CylinderSectors, 0,
                 "1 sectors on source drive found bad.", true,
                 "-i 2580480 -o 0"},
        DemoCase{"PastTheBadSector", "n0{Enter}8{Enter}ny", 8 * CylinderSectors,
                 DemoSectors, 8 * CylinderSectors,
                 "0 sectors on source drive found bad.", true, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RescueMapTest, StoppedPassGoesOnWhereItStopped) {
  ScratchDir dir;
  const RunResult r =
      dir.Run({"--demo", "--keys", "n0{Enter}{Enter}y{Wait 500}{Esc}", "--map",
               "pass.map"});
  ASSERT_EQ(r.status, 1) << r.errors;
  const std::string map = ReadFile(dir / "pass.map");
  EXPECT_NE(map.find("Copying non-tried blocks"), std::string::npos) << map;
  const std::set<uint64_t> moved = Blocks(dir, "pass.map", "+");
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved, Range(0, moved.size()));
  EXPECT_LT(moved.size(), DemoSectors);
  // The status line names the first sector not moved, as non-tried.
  char pos[32];
  std::snprintf(pos, sizeof pos, "0x%08lX     ?", uint64_t(moved.size() * 512));
  EXPECT_NE(map.find(pos), std::string::npos) << map;
  EXPECT_EQ(
      TriedByDdrescue(dir, "demo/source.img", "demo/target.img", "pass.map"),
      Range(moved.size(), DemoSectors));
}

// SIGTERM ends the run at the next poll: the maps still say how far it got.
// 4 GiB of sparse source: the pass is seconds long, far past the signal.
TEST(RescueMapTest, StoppedBySignalTheMapsSayHowFarItGot) {
  constexpr uint64_t Sectors = uint64_t(1024) * 128 * 63;
  ScratchDir dir;
  MakeSparse(dir / "source.img", Sectors * 512);
  const RunResult r =
      dir.Run({"--hd0", "source.img", "--hd1", "target.img:1024/128/63",
               "--keys", "n0{Enter}{Enter}y", "--map", "pass.map"},
              SIGTERM, 300);
  ASSERT_EQ(r.status, 128 + SIGTERM) << r.errors;
  const std::set<uint64_t> moved = Blocks(dir, "pass.map", "+");
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved, Range(0, moved.size()));
  EXPECT_EQ(Blocks(dir, "pass.map", "-"), std::set<uint64_t>{});
  EXPECT_EQ(Blocks(dir, "pass.map.target", "+"), moved);
  // The rest is one non-tried block up to the drive's end.
  char rest[64];
  std::snprintf(rest, sizeof rest, "0x%08lX  0x%08lX  ?\n",
                uint64_t(moved.size() * 512),
                uint64_t((Sectors - moved.size()) * 512));
  EXPECT_NE(ReadFile(dir / "pass.map").find(rest), std::string::npos)
      << ReadFile(dir / "pass.map");
}

TEST(RescueMapTest, ReadOnlyTargetListsEveryRefusedWrite) {
  ScratchDir dir;
  WriteFile(dir / "source.img", PatternImage(20 * CylinderSectors * 512, 1));
  WriteFile(dir / "target.img", PatternImage(20 * CylinderSectors * 512, 2));
  const RunResult r = dir.Run(
      {"--hd0", "source.img", "--hd1", "target.img:20/16/63:ro", "--keys",
       "n019{Enter}19{Enter}ny", "--map", "pass.map", "--screen", "s.txt"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(
      ReadFile(dir / "s.txt").find("1008 sectors on target drive are bad."),
      std::string::npos);
  const std::set<uint64_t> cylinder19 =
      Range(19 * CylinderSectors, 20 * CylinderSectors);
  EXPECT_EQ(Blocks(dir, "pass.map.target", "-"), cylinder19);
  // Read, but not on the target: left for ddrescue to copy.
  EXPECT_EQ(Blocks(dir, "pass.map", "+-"), std::set<uint64_t>{});
}

// Sectors past a smaller target's last cylinder are refused before any
// transfer: the screen counts them, the target's map (the target's own
// sectors) has no place for them.
TEST(RescueMapTest, SmallerTargetsMapCoversTheTargetOnly) {
  ScratchDir dir;
  WriteFile(dir / "source.img", PatternImage(20 * CylinderSectors * 512, 1));
  const RunResult r =
      dir.Run({"--hd0", "source.img", "--hd1", "small.img:10/16/63", "--keys",
               "n0y{Enter}{Enter}y", "--map", "pass.map", "--screen", "s.txt"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(
      ReadFile(dir / "s.txt").find("10080 sectors on target drive are bad."),
      std::string::npos);
  EXPECT_EQ(Blocks(dir, "pass.map.target", "+"),
            Range(0, 10 * CylinderSectors));
  EXPECT_EQ(Blocks(dir, "pass.map.target", "-?"), std::set<uint64_t>{});
  EXPECT_EQ(Blocks(dir, "pass.map", "+"), Range(0, 10 * CylinderSectors));
}

TEST(RescueMapTest, ALineBreakInTheCommandLineStaysInItsComment) {
  ScratchDir dir;
  const RunResult r =
      dir.Run({"--demo", "--keys", "n0{Enter}{Enter}y\n", "--map", "pass.map"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(Blocks(dir, "pass.map", "-"), std::set<uint64_t>{DemoBadSector});
}

TEST(RescueMapTest, NoPassNoMap) {
  ScratchDir dir;
  const RunResult r =
      dir.Run({"--demo", "--keys", "n0{Enter}{Enter}n", "--map", "pass.map"});
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_NE(r.errors.find("no map was written to pass.map: no pass ran"),
            std::string::npos)
      << r.errors;
  EXPECT_FALSE(Exists(dir / "pass.map"));
  EXPECT_FALSE(Exists(dir / "pass.map.target"));
}

// --- A sync of the target fails: status 5, and the maps are written all
// the same, every sector of the target in doubt as '-'. Linux reports a
// failed writeback once: when the background sync after the first 64 MiB
// has seen it, the final fsync succeeds.
struct SyncCase {
  const char *name;
  bool once;
};

class FailedSyncTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(FailedSyncTest, IsNoSuccessAndTheMapsSayNothingIsSure) {
  constexpr uint64_t Cylinders = 140;  // more than 64 MiB
  ScratchDir dir;
  WriteFile(dir / "source.img",
            PatternImage(Cylinders * CylinderSectors * 512, 1));
  WriteFile(dir / "target.img",
            PatternImage(Cylinders * CylinderSectors * 512, 2));
  dir.Preload(FAIL_FSYNC);
  dir.SetEnvironment("FAIL_FSYNC_OF", "/target.img");
  if (GetParam().once) dir.SetEnvironment("FAIL_FSYNC_ONCE", "1");
  const RunResult r =
      dir.Run({"--hd0", "source.img:140/16/63", "--hd1", "target.img:140/16/63",
               "--keys", "n0{Enter}{Enter}y", "--map", "pass.map"});
  EXPECT_EQ(r.status, 5) << r.errors;
  EXPECT_NE(r.errors.find("could not flush the drives to stable storage: "
                          "target.img: Input/output error"),
            std::string::npos)
      << r.errors;
  const std::set<uint64_t> all = Range(0, Cylinders * CylinderSectors);
  // Nothing is known to be on the target: ddrescue would copy it all.
  EXPECT_EQ(Blocks(dir, "pass.map", "?"), all);
  EXPECT_EQ(Blocks(dir, "pass.map.target", "-"), all);
}

INSTANTIATE_TEST_SUITE_P(
    Syncs, FailedSyncTest,
    ::testing::Values(SyncCase{"EverySync", false},
                      SyncCase{"OnlyTheBackgroundSync", true}),
    [](const auto &info) { return std::string(info.param.name); });

// --- A target another program changes late in the pass: status 6, what
// it took named, and every sector the target's map shows as moved holds
// the source's bytes.
struct ChangeCase {
  const char *name;
  std::string change;           // a shell command in the folder
  uint64_t lostFirst, lostEnd;  // sectors the map must show as '-'
  const char *named;            // on standard error
};

class ChangedTargetTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedTargetTest, IsNoSuccessAndTheMapSaysWhatWasLost) {
  const ChangeCase &c = GetParam();
  constexpr uint64_t Cylinder = CylinderSectors * 512;
  ScratchDir dir;
  const uint64_t size = 300 * Cylinder;
  const std::string source = PatternImage(size, 1);
  WriteFile(dir / "source.img", source);
  const std::string before = PatternImage(size, 2);
  const uint64_t at = 150 * Cylinder;  // the pass is there: change it
  int status = 0;
  RunResult r;
  // The change must come while the pass is short of the end: the target is
  // slowed down, and should the pass still outrun the watcher the run is
  // made again.
  dir.SlowDown("/target.img", 10);
  bool inTime = false;
  for (int attempt = 0; attempt < 5 && !inTime; ++attempt) {
    WriteFile(dir / "target.img", before);
    r = dir.RunWhile(
        {"--hd0", "source.img", "--hd1", "target.img", "--keys",
         "n0{Enter}{Enter}y", "--map", "pass.map", "--screen", "s.txt"},
        0, [&] {
          const bool held = HoldAtCopy(dir.child(), dir / "target.img", at,
                                       source.substr(at, 512));
          const std::string last = ReadFile(dir / "target.img");
          inTime = held && last.size() == size &&
                   last.compare(size - 512, 512, source, size - 512, 512) != 0;
          if (inTime) Shell(dir, c.change, status);
          kill(dir.child(), SIGCONT);
        });
  }
  ASSERT_TRUE(inTime) << "the pass ended before the change, five times";
  ASSERT_EQ(status, 0) << c.change;
  EXPECT_EQ(r.status, 6) << r.errors;
  EXPECT_NE(ReadFile(dir / "s.txt").find("Done!"), std::string::npos);
  EXPECT_NE(r.errors.find(c.named), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("by another program during the run; lost: sectors " +
                          std::to_string(c.lostFirst) + "-"),
            std::string::npos)
      << r.errors;
  const std::set<uint64_t> lost = Blocks(dir, "pass.map.target", "-");
  for (uint64_t s = c.lostFirst; s < c.lostEnd; ++s)
    ASSERT_TRUE(lost.count(s)) << "sector " << s << " is not '-'";
  const std::string target = ReadFile(dir / "target.img");
  for (const char *map : {"pass.map", "pass.map.target"})
    for (uint64_t s : Blocks(dir, map, "+"))
      ASSERT_TRUE(target.size() >= (s + 1) * 512 &&
                  target.compare(s * 512, 512, source, s * 512, 512) == 0)
          << "sector " << s << " is '+' in " << map
          << " but the target does not hold the source's";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedTargetTest,
    ::testing::Values(
        ChangeCase{"CutShort", "truncate -s 51609600 target.img",
                   100 * CylinderSectors, 150 * CylinderSectors,
                   "target.img: cut short to "},
        // Three sectors into a filesystem block: the rest of it is lost.
        ChangeCase{"CutInsideABlock", "truncate -s 51611136 target.img",
                   100 * CylinderSectors + 3, 150 * CylinderSectors,
                   "target.img: cut short to "},
        ChangeCase{"HolePunched",
                   "fallocate -p -o 5160960 -l 10321920 target.img",
                   10 * CylinderSectors, 30 * CylinderSectors,
                   "target.img: holes made where this run wrote by another "
                   "program during the run; lost: sectors 10080-30239"}),
    [](const auto &info) { return std::string(info.param.name); });

// Refusals of the two options: status 2, a message, nothing written.
struct OutputRefusal {
  const char *name;
  std::vector<std::string> args;
  const char *message;
  const char *hd1 = "m.target";
};

class OutputRefusalTest : public ::testing::TestWithParam<OutputRefusal> {};

TEST_P(OutputRefusalTest, RefusesAndWritesNothing) {
  ScratchDir dir;
  WriteFile(dir / "a.img", PatternImage(20 * CylinderSectors * 512, 1));
  WriteFile(dir / "m.target", PatternImage(20 * CylinderSectors * 512, 2));
  // An earlier run's screen, and a link to it.
  WriteFile(dir / "old.txt", "old screen\n");
  ASSERT_EQ(symlink("old.txt", (dir / "old.lnk").c_str()), 0);
  std::vector<std::string> args = {
      "--hd0", "a.img", "--hd1", GetParam().hd1, "--keys", "n0{Enter}{Enter}y"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  EXPECT_TRUE(Refused(dir, args, GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Options, OutputRefusalTest,
    ::testing::Values(
        OutputRefusal{"MapOverTheTarget", {"--map", "m.target"}, "overwritten"},
        OutputRefusal{
            "MapsTargetOverTheTarget", {"--map", "./m"}, "overwritten"},
        OutputRefusal{"ScreenshotOverTheSource",
                      {"--screenshot", "./a.img"},
                      "overwritten"},
        // The new image made for the run goes again.
        OutputRefusal{"MapOverANewImage",
                      {"--map", "new.img"},
                      "overwritten",
                      "new.img:20/16/63"},
        OutputRefusal{"ScreenshotOntoAFolder",
                      {"--screenshot", "."},
                      "not a regular file"},
        // Refused before the screen file is made.
        OutputRefusal{"NoScreenFileLeft",
                      {"--screen", "s.txt", "--map", "m.target"},
                      "overwritten"},
        // A map that could not be written at the end, before anything is.
        OutputRefusal{"MapInAFolderThatIsNot",
                      {"--map", "nowhere/pass.map"},
                      "cannot write nowhere/pass.map: No such file"},
        OutputRefusal{"MapInAFolderThatIsAFile",
                      {"--map", "a.img/pass.map"},
                      "cannot write a.img/pass.map: Not a directory"},
        OutputRefusal{"MapWithoutValue", {"--map"}, "--map needs a value"},
        OutputRefusal{"EmptyScreenshot", {"--screenshot="}, "needs a value"},
        OutputRefusal{
            "MapTwice", {"--map", "m", "--map", "n"}, "--map given twice"},
        // Two outputs of the run in one file: one would overwrite the other.
        OutputRefusal{"ScreenAndMapOneFile",
                      {"--map", "o.txt", "--screen", "o.txt"},
                      "--map o.txt and --screen o.txt are one file"},
        OutputRefusal{"ScreenOverTheMapsTarget",
                      {"--map", "o", "--screen", "./o.target"},
                      "are one file"},
        OutputRefusal{"ScreenshotAndScreenThroughALink",
                      {"--screenshot", "old.txt", "--screen", "old.lnk"},
                      "are one file"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host_test
