// Both programs end to end under the faults they meet alike, one table of
// cases over drvclone and flpimage: a stopping signal in the middle of a
// pass, a file cut short by another program during one, a kill outright,
// a file another program holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/drvclone_run.h"

namespace host_test {
namespace {

constexpr uint64_t Sector = 512, k360 = 368640;
constexpr uint64_t Cylinder = 16 * 63 * Sector;  // 16 heads, 63 sectors
constexpr const char *CopyAll = "n0{Enter}{Enter}y";

// The sector (counted from 0) of drvclone's last "Copying cylinder C, head
// H, sector S" line on the screen, or -1 when there is none.
int64_t LastShownSector(const std::string &screen) {
  const std::regex line("Copying cylinder (\\d+), head (\\d+), sector (\\d+)");
  int64_t last = -1;
  for (auto it = std::sregex_iterator(screen.begin(), screen.end(), line);
       it != std::sregex_iterator(); ++it)
    last = (std::stol((*it)[1]) * 16 + std::stol((*it)[2])) * 63 +
           std::stol((*it)[3]) - 1;
  return last;
}

// The dots and x's of flpimage's pass on the final screen (a 360K pass
// fits it without scrolling).
int64_t SectorsShown(const std::string &screen) {
  int64_t shown = 0;
  size_t at = screen.find("\n....");
  for (; at != std::string::npos && at < screen.size(); ++at) {
    const char c = screen[at];
    if (c == '.' || c == 'x') ++shown;
    if (c != '.' && c != 'x' && c != '\n') break;
  }
  return shown;
}

// An image of size bytes made once for every test that asks for it: seed
// as PatternImage takes it.
const std::string &Pattern(uint64_t size, uint8_t seed) {
  static std::map<std::pair<uint64_t, uint8_t>, std::string> made;
  auto [it, isNew] = made.try_emplace({size, seed});
  if (isNew) it->second = PatternImage(size, seed);
  return it->second;
}

// --- A pass of either program that a test holds in the middle: drvclone
// copying hard drive 80h to 81h, flpimage imaging drive A: into
// TAVO-IMG.FIL or writing the image file back.
enum class Pass { Copy, Imaging, WritingBack };

struct PassRun {
  const char *program;
  const char *from, *to;  // the file the pass reads, the one it writes
  const char *keys;
  // The file slowed down, and the microseconds a sector of it takes: the
  // pass lasts long enough to be held in the middle, as slow on a loaded
  // machine as on an idle one (drvclone: 151 MiB in some 3 s; flpimage: a
  // 360K pass in some 0.7 s).
  const char *slowed;
  int usPerSector;
  int attempts;  // runs before the test gives up on holding one
  // Holds the run at byte at of the pass, source its medium.
  bool (*hold)(const ScratchDir &dir, const PassRun &p, uint64_t at,
               const std::string &source);
  // The sectors the final screen shows done.
  int64_t (*shown)(const std::string &screen);
};

bool HoldCopy(const ScratchDir &dir, const PassRun &p, uint64_t at,
              const std::string &source) {
  return HoldAtCopy(dir.child(), dir / p.to, at, source.substr(at, Sector));
}

bool HoldImageFile(const ScratchDir &dir, const PassRun &, uint64_t at,
                   const std::string &) {
  return HoldAt(dir.child(), long(at), long(k360) - 8 * long(Sector));
}

const PassRun &RunOf(Pass pass) {
  static const PassRun runs[] = {
      {DRVCLONE_PATH, "source.img", "target.img", CopyAll, "/target.img", 10, 5,
       HoldCopy, LastShownSector},
      {FLPIMAGE_PATH, "floppy.img", "TAVO-IMG.FIL", "1ia", "/TAVO-IMG.FIL",
       1000, 20, HoldImageFile, SectorsShown},
      {FLPIMAGE_PATH, "TAVO-IMG.FIL", "floppy.img", "1ra", "/TAVO-IMG.FIL",
       1000, 20, HoldImageFile, SectorsShown},
  };
  return runs[int(pass)];
}

std::vector<std::string> ArgsOf(Pass pass) {
  const PassRun &p = RunOf(pass);
  if (pass == Pass::Copy)
    return {"--hd0",  p.from, "--hd1",    p.to,
            "--keys", p.keys, "--screen", "screen.txt"};
  const char *floppy = pass == Pass::Imaging ? p.from : p.to;
  return {"--fda", floppy, "--keys", p.keys, "--screen", "screen.txt"};
}

// The media of a run: the pass's source, and what the file it writes holds
// before (none: made by the pass; 0: zeros; else a pattern's seed).
struct Media {
  uint64_t size;
  uint8_t sourceSeed;
  int targetSeed;
};
constexpr int NoTarget = -1;

void Prepare(const ScratchDir &dir, const PassRun &p, const Media &m) {
  WriteFile(dir / p.from, Pattern(m.size, m.sourceSeed));
  if (m.targetSeed == 0)
    MakeSparse(dir / p.to, m.size);
  else if (m.targetSeed != NoTarget)
    WriteFile(dir / p.to, Pattern(m.size, uint8_t(m.targetSeed)));
}

// Runs pass p on fresh media m, slowed, and when it has written the source
// up to holdAt (held there), does act to it and lets it go on; once more
// when the pass outran the watcher. Returns the run, and in dir its
// folder; false in held when it never could be held.
template <typename Act>
RunResult RunHeld(std::unique_ptr<ScratchDir> &dir, const PassRun &p, Pass pass,
                  const Media &m, uint64_t holdAt, bool &held, Act act) {
  const std::string &source = Pattern(m.size, m.sourceSeed);
  RunResult r;
  held = false;
  for (int attempt = 0; attempt < p.attempts && !held; ++attempt) {
    dir = std::make_unique<ScratchDir>();
    Prepare(*dir, p, m);
    act.prepare(*dir);
    dir->UseProgram(p.program);
    dir->SlowDown(p.slowed, p.usPerSector);
    r = dir->RunWhile(ArgsOf(pass), 0, [&] {
      held = p.hold(*dir, p, holdAt, source);
      if (held) act.held(*dir);
      kill(dir->child(), SIGCONT);
    });
  }
  return r;
}

// What a test does before the run and once the pass is held.
template <typename Prepared, typename Held>
struct Acts {
  Prepared prepare;
  Held held;
};
template <typename Held>
auto WhenHeld(Held held) {
  return Acts<void (*)(const ScratchDir &), Held>{[](const ScratchDir &) {},
                                                  held};
}

// --- Each stopping signal at a random point of a pass: 128 + N, and the
// file the pass writes holds every sector the screen shows as done, and
// nothing past the sectors after it.
struct StopCase {
  const char *name;
  int signal;
  Pass pass;
  Media media;
  uint64_t unit;    // the signal comes at a random multiple of unit bytes,
  int first, last;  // from first to last
  int lag;          // sectors the screen may stand behind the pass
  uint64_t slack;   // bytes past the sector after those shown it may write
};

class StopSignalTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignalTest, KeepsWhatTheScreenShowsThenEndsWith128PlusN) {
  const StopCase &c = GetParam();
  const PassRun &p = RunOf(c.pass);
  const uint64_t size = c.media.size;
  const std::string &source = Pattern(size, c.media.sourceSeed);
  const std::string before = c.media.targetSeed == NoTarget ? std::string()
                             : c.media.targetSeed == 0
                                 ? std::string(size, '\0')
                                 : Pattern(size, uint8_t(c.media.targetSeed));
  std::mt19937 random(std::random_device{}());
  const uint64_t at = c.unit * uint64_t(std::uniform_int_distribution<int>(
                                   c.first, c.last)(random));
  SCOPED_TRACE("signal at byte " + std::to_string(at));
  std::unique_ptr<ScratchDir> folder;
  bool held = false;
  const RunResult r = RunHeld(
      folder, p, c.pass, c.media, at, held,
      WhenHeld([&](const ScratchDir &d) { kill(d.child(), c.signal); }));
  ASSERT_TRUE(held) << "the pass never ran long enough to be stopped in the "
                       "middle";
  const ScratchDir &dir = *folder;
  {
    EXPECT_EQ(r.status, 128 + c.signal) << r.errors;
    EXPECT_NE(r.errors.find("stopped by"), std::string::npos) << r.errors;
    const int64_t shown = p.shown(ReadFile(dir / "screen.txt"));
    EXPECT_GE(shown + c.lag, int64_t(at / Sector));
    EXPECT_LT(shown, int64_t(size / Sector));
    ASSERT_GE(shown, 0);
    const uint64_t done = uint64_t(shown) * Sector;
    const std::string written = ReadFile(dir / p.to);
    if (before.empty())
      ASSERT_GE(written.size(), done);
    else
      ASSERT_EQ(written.size(), size);
    EXPECT_TRUE(written.compare(0, done, source, 0, done) == 0)
        << "sectors shown as done are missing";
    const uint64_t reached = done + Sector + c.slack;
    if (before.empty()) {
      EXPECT_LE(written.size(), reached);
    } else if (reached < size) {
      EXPECT_TRUE(written.compare(reached, size - reached, before, reached,
                                  size - reached) == 0)
          << "written past the sector the pass reached";
    }
  }
}

// drvclone: a 151 MiB copy, stopped past a cylinder of its first half;
// flpimage: a 360K pass either way, stopped past its 20th sector.
constexpr Media Drives{300 * Cylinder, 1, 2};
constexpr Media FloppyToImage{k360, 4, NoTarget};
constexpr Media ImageToFloppy{k360, 4, 0};
StopCase DrvcloneStop(const char *name, int signal) {
  return {name, signal, Pass::Copy, Drives, Cylinder, 2, 150, 0, Cylinder};
}
StopCase FlpimageStop(const char *name, int signal, Pass pass) {
  return {name,   signal,
          pass,   pass == Pass::Imaging ? FloppyToImage : ImageToFloppy,
          Sector, 20,
          600,    1,
          0};
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopSignalTest,
    ::testing::Values(
        DrvcloneStop("DrvcloneSIGTERM", SIGTERM),
        DrvcloneStop("DrvcloneSIGHUP", SIGHUP),
        DrvcloneStop("DrvcloneSIGQUIT", SIGQUIT),
        DrvcloneStop("DrvcloneSIGUSR1", SIGUSR1),
        DrvcloneStop("DrvcloneSIGUSR2", SIGUSR2),
        DrvcloneStop("DrvcloneSIGPIPE", SIGPIPE),
        FlpimageStop("FlpimageSIGTERMImaging", SIGTERM, Pass::Imaging),
        FlpimageStop("FlpimageSIGHUPImaging", SIGHUP, Pass::Imaging),
        FlpimageStop("FlpimageSIGQUITImaging", SIGQUIT, Pass::Imaging),
        FlpimageStop("FlpimageSIGUSR1Imaging", SIGUSR1, Pass::Imaging),
        FlpimageStop("FlpimageSIGUSR2Imaging", SIGUSR2, Pass::Imaging),
        FlpimageStop("FlpimageSIGPIPEImaging", SIGPIPE, Pass::Imaging),
        FlpimageStop("FlpimageSIGTERMWritingBack", SIGTERM, Pass::WritingBack),
        FlpimageStop("FlpimageSIGHUPWritingBack", SIGHUP, Pass::WritingBack),
        FlpimageStop("FlpimageSIGQUITWritingBack", SIGQUIT, Pass::WritingBack),
        FlpimageStop("FlpimageSIGUSR1WritingBack", SIGUSR1, Pass::WritingBack),
        FlpimageStop("FlpimageSIGUSR2WritingBack", SIGUSR2, Pass::WritingBack),
        FlpimageStop("FlpimageSIGPIPEWritingBack", SIGPIPE, Pass::WritingBack)),
    [](const auto &info) { return std::string(info.param.name); });

// --- A file cut short by another program during the pass: drvclone's
// source (its sectors past the new end read as bad, no signal kills it,
// what was read reaches the target); flpimage's image file while it is
// written back (the pass fails at the first block that is gone and writes
// no zeros in its place).
struct CutCase {
  const char *name;
  Pass pass;
  Media media;
  uint64_t holdAt, cutTo;  // bytes of the pass, of the file it reads
  int status;
  const char *screenSays;
  // What else holds of the file the pass wrote, written, after the run.
  void (*check)(const CutCase &c, const std::string &screen,
                const std::string &written);
};

void SourceReadUpToTheCut(const CutCase &c, const std::string &screen,
                          const std::string &written) {
  const long bad = CountOnScreen(screen, "sectors on source drive found bad");
  EXPECT_GT(bad, 0) << "the pass ended before the source was cut";
  EXPECT_LE(uint64_t(bad), (c.media.size - c.cutTo) / Sector);
  const std::string &source = Pattern(c.media.size, c.media.sourceSeed);
  EXPECT_TRUE(written.compare(0, c.cutTo, source, 0, c.cutTo) == 0);
}

void FloppyKeptPastTheShown(const CutCase &c, const std::string &screen,
                            const std::string &written) {
  const uint64_t size = c.media.size;
  const uint64_t shown = uint64_t(SectorsShown(screen)) * Sector;
  EXPECT_LT(shown, size);
  ASSERT_EQ(written.size(), size);
  const std::string &image = Pattern(size, c.media.sourceSeed);
  const std::string &floppy = Pattern(size, uint8_t(c.media.targetSeed));
  EXPECT_TRUE(written.compare(0, shown, image, 0, shown) == 0);
  EXPECT_TRUE(
      written.compare(shown, size - shown, floppy, shown, size - shown) == 0)
      << "sectors past the cut were overwritten";
}

class CutShortTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutShortTest, ThePassEndsAsTheFileNowIs) {
  const CutCase &c = GetParam();
  const PassRun &p = RunOf(c.pass);
  std::unique_ptr<ScratchDir> dir;
  bool held = false;
  const RunResult r = RunHeld(dir, p, c.pass, c.media, c.holdAt, held,
                              WhenHeld([&](const ScratchDir &d) {
                                truncate((d / p.from).c_str(), off_t(c.cutTo));
                              }));
  ASSERT_TRUE(held) << "the pass never ran long enough to be held in the "
                       "middle";
  EXPECT_EQ(r.status, c.status) << r.errors;
  const std::string screen = ReadFile(*dir / "screen.txt");
  EXPECT_NE(screen.find(c.screenSays), std::string::npos) << screen;
  c.check(c, screen, ReadFile(*dir / p.to));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CutShortTest,
    ::testing::Values(CutCase{"DrvcloneSourceTruncated", Pass::Copy,
                              Media{128 * Cylinder, 1, 0}, 4 * Cylinder,
                              32 * Cylinder, 0, "Done!", SourceReadUpToTheCut},
                      CutCase{"FlpimageImageFileTruncated", Pass::WritingBack,
                              Media{k360, 6, 5}, 200 * Sector, 100 * Sector, 1,
                              "Operation failed.", FloppyKeptPastTheShown}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Killed outright during the pass: the screen file holds nothing of an
// earlier run's screen.
struct KillCase {
  const char *name;
  Pass pass;
  Media media;
  uint64_t holdAt;
  const char *earlierScreen;
};

class KilledTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledTest, TheScreenFileIsEmptiedAtTheStart) {
  const KillCase &c = GetParam();
  const PassRun &p = RunOf(c.pass);
  std::unique_ptr<ScratchDir> dir;
  bool held = false;
  const auto earlier = [&](const ScratchDir &d) {
    WriteFile(d / "screen.txt", c.earlierScreen);
  };
  const auto kill9 = [](const ScratchDir &d) { kill(d.child(), SIGKILL); };
  const RunResult r =
      RunHeld(dir, p, c.pass, c.media, c.holdAt, held,
              Acts<decltype(earlier), decltype(kill9)>{earlier, kill9});
  ASSERT_TRUE(held) << "the pass never ran long enough to be killed in the "
                       "middle";
  EXPECT_EQ(r.status, 128 + SIGKILL) << r.errors;
  EXPECT_EQ(ReadFile(*dir / "screen.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, KilledTest,
    ::testing::Values(KillCase{"Drvclone", Pass::Copy,
                               Media{300 * Cylinder, 1, 0}, 4 * Cylinder,
                               "   Done!\n"},
                      KillCase{"Flpimage", Pass::Imaging, FloppyToImage,
                               20 * Sector, "Operation completed.\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Locks: a drive, a folder's file or an output file another program
// holds, a folder another flpimage uses; refused, nothing written.
void DrvcloneFiles(const ScratchDir &dir) {
  WriteFile(dir / "a.img", Pattern(20 * Cylinder, 1));
  WriteFile(dir / "b.img", Pattern(20 * Cylinder, 2));
  WriteFile(dir / "held.txt", "another program's");
}

void FlpimageFiles(const ScratchDir &dir) {
  WriteFile(dir / "floppy.img", Pattern(k360, 1));
  WriteFile(dir / "TAVO-IMG.FIL", Pattern(k360, 2));
  WriteFile(dir / "ZO.INI", std::string(23, 'z'));
}

struct LockCase {
  const char *name;
  const char *program;
  void (*files)(const ScratchDir &dir);
  const char *locked;  // what the other program holds
  int how;             // its lock
  std::vector<std::string> args;
  const char *says;
};

class LockTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockTest, IsRefusedWithStatus2) {
  const LockCase &c = GetParam();
  ScratchDir dir;
  dir.UseProgram(c.program);
  c.files(dir);
  const int fd = open((dir / c.locked).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, c.how | LOCK_NB), 0);
  EXPECT_TRUE(Refused(dir, c.args, c.says));
  close(fd);
}

LockCase Drvclone(const char *name, const char *locked, int how,
                  std::vector<std::string> args, const char *says) {
  return {name, DRVCLONE_PATH,   DrvcloneFiles, locked,
          how,  std::move(args), says};
}

LockCase Flpimage(const char *name, const char *locked, int how,
                  std::vector<std::string> args, const char *says) {
  return {name, FLPIMAGE_PATH,   FlpimageFiles, locked,
          how,  std::move(args), says};
}

constexpr const char *InUse = "in use by another program";

INSTANTIATE_TEST_SUITE_P(
    Cases, LockTest,
    ::testing::Values(
        Drvclone("DrvcloneTargetHeld", "b.img", LOCK_EX,
                 {"--hd0", "a.img", "--hd1", "b.img", "--keys", CopyAll},
                 InUse),
        Drvclone("DrvcloneSourceHeld", "a.img", LOCK_EX,
                 {"--hd0", "a.img", "--hd1", "b.img", "--keys", CopyAll},
                 InUse),
        Drvclone("DrvcloneSourceReadBySomeone", "a.img", LOCK_SH,
                 {"--hd0", "a.img", "--hd1", "b.img", "--keys", CopyAll},
                 InUse),
        Drvclone("DrvcloneReadOnlySourceWritten", "a.img", LOCK_EX,
                 {"--hd0", "a.img:ro", "--hd1", "b.img", "--keys", CopyAll},
                 InUse),
        // An output file another program holds (a running flpimage's image
        // file under another name, say) is refused as a drive would be.
        Drvclone("DrvcloneMapHeld", "held.txt", LOCK_SH,
                 {"--hd0", "a.img", "--hd1", "b.img", "--keys", CopyAll,
                  "--map", "held.txt"},
                 "held.txt: is in use by another program"),
        Drvclone("DrvcloneScreenHeld", "held.txt", LOCK_SH,
                 {"--hd0", "a.img", "--hd1", "b.img", "--keys", CopyAll,
                  "--screen", "held.txt"},
                 "held.txt: is in use by another program"),
        Drvclone("DrvcloneScreenshotHeld", "held.txt", LOCK_SH,
                 {"--hd0", "a.img", "--hd1", "b.img", "--keys", CopyAll,
                  "--screenshot", "held.txt"},
                 "held.txt: is in use by another program"),
        Flpimage("FlpimageFloppyHeld", "floppy.img", LOCK_EX,
                 {"--fda", "floppy.img", "--keys", "1ra"}, InUse),
        Flpimage("FlpimageFloppyReadBySomeone", "floppy.img", LOCK_SH,
                 {"--fda", "floppy.img", "--keys", "1ra"}, InUse),
        Flpimage("FlpimageLockedFloppyWrittenBySomeone", "floppy.img", LOCK_EX,
                 {"--fda", "floppy.img:ro", "--keys", "1ia"}, InUse),
        // The folder's files, another program's drives.
        Flpimage("FlpimageImageFileHeld", "TAVO-IMG.FIL", LOCK_EX,
                 {"--fda", "floppy.img", "--keys", "1ra"},
                 "TAVO-IMG.FIL: is in use by another program"),
        Flpimage("FlpimageImageFileReadBySomeone", "TAVO-IMG.FIL", LOCK_SH,
                 {"--fda", "floppy.img", "--keys", "1iay"},
                 "TAVO-IMG.FIL: is in use by another program"),
        Flpimage("FlpimageSettingsFileHeld", "ZO.INI", LOCK_EX,
                 {"--fda", "floppy.img", "--keys", "1iay", "--", "/LCD"},
                 "ZO.INI: is in use by another program"),
        Flpimage("FlpimageScreenHeld", "floppy.img", LOCK_EX,
                 {"--screen", "floppy.img"},
                 "--screen floppy.img: is in use by another program"),
        Flpimage("FlpimageScreenshotHeld", "floppy.img", LOCK_EX,
                 {"--screenshot", "floppy.img"},
                 "--screenshot floppy.img: is in use by another program"),
        Flpimage("FlpimageFolderInUse", ".", LOCK_EX,
                 {"--fda", "floppy.img", "--fdb", "new.img:1.44M", "--keys",
                  "1ia"},
                 "another flpimage is using this folder")),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host_test
