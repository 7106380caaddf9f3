// flpimage end to end under faults and hostile set-ups of its own: drvclone
// beside it, a floppy on a full disk, the file-size limit, loop devices
// over the image file (the faults both programs meet are in
// faults_test.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/host/drvclone_run.h"

namespace host_test {
namespace {

constexpr uint64_t Sector = 512, k360 = 368640, k144 = 1474560;
// Microseconds a sector of TAVO-IMG.FIL takes where a test holds a pass in
// the middle: a 360K pass lasts some 0.7 s, loaded machine or not, and the
// slices of HoldAt move it a few sectors at a time.
constexpr int SlowImage = 1000;

// --- drvclone and flpimage side by side: neither takes a file the other
// one writes.
constexpr const char *CopyAll = "n0{Enter}{Enter}y";
constexpr uint64_t Cylinder = 16 * 63 * Sector;

// drvclone, run while flpimage stands in the middle of imaging floppy.img:
// the folder's files are neither drives nor output files, the image file
// created during the run as well as the one it overwrites.
class BesideFlpimageTest : public ::testing::TestWithParam<bool> {};

TEST_P(BesideFlpimageTest, DrvcloneTakesNoFileOfTheFolder) {
  const bool overwrite = GetParam();
  const std::string floppy = PatternImage(k360, 8);
  const std::string settings = std::string(16, 'z') + std::string(7, '\0');
  const std::vector<std::vector<std::string>> drvclone = {
      {"--hd0", "TAVO-IMG.FIL:ro", "--hd1", "copy.img:1/16/63"},
      {"--hd0", "a.img", "--hd1", "TAVO-IMG.FIL:1/16/63"},
      {"--hd0", "a.img", "--hd1", "zo.ini:1/16/63"},
      {"--hd0", "a.img", "--hd1", "b.img", "--map", "ZO.INI"},
      {"--hd0", "a.img", "--hd1", "b.img", "--screen", "TAVO-IMG.FIL"},
      {"--hd0", "a.img", "--hd1", "b.img", "--screenshot", "Tavo-Img.Fil"},
  };
  for (int attempt = 0; attempt < 20; ++attempt) {
    ScratchDir dir;
    WriteFile(dir / "floppy.img", floppy);
    WriteFile(dir / "ZO.INI", settings);
    WriteFile(dir / "a.img", PatternImage(Cylinder, 1));
    WriteFile(dir / "b.img", PatternImage(Cylinder, 2));
    if (overwrite) WriteFile(dir / "TAVO-IMG.FIL", PatternImage(k360, 9));
    dir.SlowDown("/TAVO-IMG.FIL", SlowImage);
    std::vector<RunResult> refused;
    bool held = false;
    const RunResult r = dir.RunWhile(
        {"--fda", "floppy.img", "--keys", overwrite ? "1iay" : "1ia"}, 0, [&] {
          const pid_t flpimage = dir.child();
          held = HoldAt(flpimage, 16 * long(Sector), long(k360) / 2);
          if (held)
            for (const std::vector<std::string> &args : drvclone) {
              std::vector<std::string> all = args;
              all.insert(all.end(), {"--keys", CopyAll});
              refused.push_back(dir.RunOther(DRVCLONE_PATH, all));
            }
          kill(flpimage, SIGCONT);
        });
    if (!held) continue;  // the pass outran the test: once more
    for (size_t i = 0; i < refused.size(); ++i) {
      SCOPED_TRACE(drvclone[i][1] + " " + drvclone[i][3] + " " +
                   (drvclone[i].size() > 4 ? drvclone[i][4] : ""));
      EXPECT_EQ(refused[i].status, 2) << refused[i].errors;
      EXPECT_NE(refused[i].errors.find("of the folder a running flpimage uses"),
                std::string::npos)
          << refused[i].errors;
    }
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(ReadFile(dir / "TAVO-IMG.FIL") == floppy);
    EXPECT_EQ(ReadFile(dir / "ZO.INI"), settings);
    EXPECT_FALSE(Exists(dir / "copy.img"));
    EXPECT_FALSE(Exists(dir / "zo.ini"));
    EXPECT_TRUE(ReadFile(dir / "b.img") == PatternImage(Cylinder, 2));
    return;
  }
  FAIL() << "the pass never ran long enough to be held in the middle";
}

INSTANTIATE_TEST_SUITE_P(ImageFile, BesideFlpimageTest, ::testing::Bool(),
                         [](const auto &info) {
                           return info.param ? "Overwritten" : "New";
                         });

// flpimage started while drvclone copies onto b.img, with the folder's
// TAVO-IMG.FIL a hard link of b.img: refused, the target left whole.
TEST(BesideDrvcloneTest, AnImageFileThatIsDrvclonesTargetIsRefused) {
  ScratchDir dir;
  WriteFile(dir / "floppy.img", PatternImage(k144, 3));
  MakeSparse(dir / "a.img", 1024 * Cylinder);
  MakeSparse(dir / "b.img", 1024 * Cylinder);
  ASSERT_EQ(link((dir / "b.img").c_str(), (dir / "TAVO-IMG.FIL").c_str()), 0);
  dir.SlowDown("/b.img", 10);  // the copy lasts some 10 s
  RunResult drvclone;
  std::thread copy([&] {
    drvclone = dir.RunOther(
        DRVCLONE_PATH, {"--hd0", "a.img", "--hd1", "b.img", "--keys", CopyAll});
  });
  // (other() is set by the thread right after the fork.)
  for (int i = 0; i < 10000 && dir.other() <= 0; ++i) usleep(1000);
  const pid_t running = dir.other();
  // Until drvclone holds b.img: then it is stopped there.
  const bool holds = running > 0 && HoldWhenLocks(running, dir / "b.img");
  const RunResult flpimage = dir.Run({"--fda", "floppy.img", "--keys", "4iay"});
  if (running > 0) {
    kill(running, SIGTERM);
    kill(running, SIGCONT);
  }
  copy.join();
  ASSERT_GT(running, 0);
  ASSERT_TRUE(holds) << "drvclone never held b.img: " << drvclone.errors;
  EXPECT_EQ(drvclone.status, 128 + SIGTERM) << drvclone.errors;
  EXPECT_EQ(flpimage.status, 2) << flpimage.errors;
  EXPECT_NE(flpimage.errors.find("TAVO-IMG.FIL: is in use by another program"),
            std::string::npos)
      << flpimage.errors;
  EXPECT_EQ(ReadFile(dir / "b.img").size(), 1024 * Cylinder);
}

// --- A blank floppy made on a full disk: the write-back fails there, and
// what did not reach it is summed up.
TEST(FullDiskTest, LostWritesToAFloppyAreSummedUp) {
  ScratchDir dir;
  SmallTmpfs tmpfs(dir, "512k");
  if (!tmpfs.skipReason().empty()) GTEST_SKIP() << tmpfs.skipReason();
  WriteFile(tmpfs.path() + "/filler", std::string(384 * 1024, 'f'));
  WriteFile(dir / "TAVO-IMG.FIL", PatternImage(k144, 3));
  const RunResult r = dir.Run({"--fda", "small/blank.img:1.44M", "--keys",
                               "4ra", "--screen", "screen.txt"});
  EXPECT_NE(r.status, 0) << r.errors;
  EXPECT_NE(r.errors.find("sectors did not reach small/blank.img"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(ReadFile(dir / "screen.txt").find("Operation completed."),
            std::string::npos);
}

// --- The file-size limit (ulimit -f) as a full disk, not an end by
// SIGXFSZ: the screen is kept, the writes that did not get through are
// summed up.
struct LimitCase {
  const char *name;
  std::vector<std::string> args;
  const char *message;  // on the screen, before the final message
  const char *errors;   // on standard error
};

class FileSizeLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimitTest, WritesPastItFail) {
  ScratchDir dir;
  WriteFile(dir / "floppy.img", PatternImage(k144, 1));
  WriteFile(dir / "TAVO-IMG.FIL", PatternImage(k144, 3));
  MakeSparse(dir / "old.img", k144);
  dir.LimitFileSize(1 << 20);
  std::vector<std::string> args = GetParam().args;
  args.insert(args.end(), {"--screen", "screen.txt"});
  const RunResult r = dir.Run(args);
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_NE(r.errors.find(GetParam().errors), std::string::npos) << r.errors;
  const std::string screen = ReadFile(dir / "screen.txt");
  EXPECT_NE(screen.find(GetParam().message), std::string::npos) << screen;
  EXPECT_NE(screen.find("\nOperation failed."), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileSizeLimitTest,
    ::testing::Values(
        LimitCase{"Imaging",
                  {"--fda", "floppy.img", "--keys", "4iay"},
                  "The image file could not be written.",
                  ""},
        LimitCase{"OntoANewFloppy",
                  {"--fda", "new.img:1.44M", "--keys", "4ra"},
                  "is not properly formatted!",
                  "sectors did not reach new.img, the first of them sector "
                  "2048"},
        LimitCase{"OntoAFloppyImage",
                  {"--fda", "old.img", "--keys", "4ra"},
                  "is not properly formatted!",
                  "sectors did not reach old.img, the first of them sector "
                  "2048"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Loop devices over the image file and over a floppy.
class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    WriteFile(dir_ / "floppy.img", PatternImage(k360, 5));
    WriteFile(dir_ / "TAVO-IMG.FIL", PatternImage(k360, 6));
    overImage_ = Output("losetup -f --show " + dir_ / "TAVO-IMG.FIL");
    overFloppy_ = Output("losetup -f --show " + dir_ / "floppy.img");
    if (overImage_.rfind("/dev/loop", 0) != 0 ||
        overFloppy_.rfind("/dev/loop", 0) != 0)
      GTEST_SKIP() << "cannot make loop devices: " << overImage_ << " "
                   << overFloppy_;
    // Stacked over the image file: a loop over its loop device, and one
    // over the file from its second sector on.
    stacked_ = Output("losetup -f --show " + overImage_);
    offset_ = Output("losetup -f --show -o 512 " + dir_ / "TAVO-IMG.FIL");
    if (stacked_.rfind("/dev/loop", 0) != 0 ||
        offset_.rfind("/dev/loop", 0) != 0)
      GTEST_SKIP() << "cannot stack loop devices: " << stacked_ << " "
                   << offset_;
  }
  void TearDown() override {
    // The upper loop first: the one under it stays busy.
    for (const std::string &loop : {stacked_, offset_, overImage_, overFloppy_})
      if (loop.rfind("/dev/loop", 0) == 0)
        Output("losetup -d " + loop + " 2>&1");
  }
  ScratchDir dir_;
  std::string overImage_, overFloppy_, stacked_, offset_;
};

TEST_F(LoopTest, RefusesTheImageFileAndFilesBehindLoopDevices) {
  WriteFile(dir_ / "plain.img", PatternImage(k360, 7));
  ASSERT_EQ(mkdir((dir_ / "other").c_str(), 0755), 0);  // a --dir of no loop
  const auto before = dir_.Files();
  const struct {
    std::vector<std::string> args;
    const char *says;
  } cases[] = {
      {{"--fda", overImage_, "--keys", "1ia"},
       "a floppy cannot be its own image"},
      {{"--fda", "floppy.img", "--keys", "1ia"}, "backs the loop device"},
      {{"--fda", overFloppy_, "--fdb", overImage_, "--keys", "1ia"},
       "a floppy cannot be its own image"},
      {{"--fda", overFloppy_, "--dir", "other", "--screen", "floppy.img"},
       "--screen floppy.img: is one of the drives"},
      // The folder's image file backs a loop device (mounted, say): the
      // program would rewrite it under the device.
      {{"--fda", "plain.img", "--keys", "1iay"},
       "TAVO-IMG.FIL: backs the loop device"},
      {{"--fda", "plain.img", "--dir", "other", "--screenshot", "floppy.img"},
       "--screenshot floppy.img: backs the loop device"},
      {{"--fda", stacked_, "--keys", "1iay"},
       "a floppy cannot be its own image"},
      {{"--fdb", offset_ + ":360K", "--keys", "1iby"},
       "a floppy cannot be its own image"},
  };
  for (const auto &c : cases) {
    const RunResult r = dir_.Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args[1] << ": " << r.errors;
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
    EXPECT_EQ(dir_.Files(), before);
  }
}

TEST_F(LoopTest, ABusyDeviceIsRefusedAndAFreeOneImaged) {
  const int held = open(overFloppy_.c_str(), O_RDONLY | O_EXCL);
  ASSERT_GE(held, 0);
  RunResult r = dir_.Run({"--fda", overFloppy_, "--keys", "1ia"});
  close(held);
  EXPECT_EQ(r.status, 2) << r.errors;
  EXPECT_NE(r.errors.find("mounted or in use"), std::string::npos) << r.errors;
  EXPECT_TRUE(ReadFile(dir_ / "TAVO-IMG.FIL") == PatternImage(k360, 6));

  // Into a folder whose image file backs no loop device.
  ASSERT_EQ(mkdir((dir_ / "other").c_str(), 0755), 0);
  r = dir_.Run({"--fda", overFloppy_, "--dir", "other", "--keys", "1iay"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(ReadFile(dir_ / "other/TAVO-IMG.FIL") == PatternImage(k360, 5));
  EXPECT_TRUE(ReadFile(dir_ / "TAVO-IMG.FIL") == PatternImage(k360, 6));
}

}  // namespace
}  // namespace host_test
