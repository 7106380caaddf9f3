// flpimage end to end on small image files: a floppy imaged into the
// folder's TAVO-IMG.FIL and written back, the refusals that come before
// anything is written, a locked floppy, --dir and the command tail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/host/drvclone_run.h"

namespace host_test {
namespace {

constexpr uint64_t k144 = 1474560, k360 = 368640;

std::string ScreenOf(const ScratchDir &dir) {
  return ReadFile(dir / "screen.txt");
}

TEST(FlpimageEndToEnd, ImagesAFloppyAndWritesItBack) {
  ScratchDir dir;
  const std::string floppy = PatternImage(k144, 5);
  WriteFile(dir / "floppy.img", floppy);
  RunResult r = dir.Run(
      {"--fda", "floppy.img", "--keys", "4ia", "--screen", "screen.txt"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(ReadFile(dir / "TAVO-IMG.FIL") == floppy);
  EXPECT_NE(ScreenOf(dir).find("\nOperation completed.\n"), std::string::npos);

  // Onto a blank floppy made for the run, in drive B:.
  r = dir.Run({"--fdb", "blank.img:1.44M", "--keys", "4rb"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(ReadFile(dir / "blank.img") == floppy);
  EXPECT_TRUE(ReadFile(dir / "floppy.img") == floppy);
}

TEST(FlpimageEndToEnd, DirHoldsTheImageAndTheCommandTailReachesZoIni) {
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "images").c_str(), 0755), 0);
  std::string record(23, 'z');
  record[16] = 0;
  WriteFile(dir / "images/ZO.INI", record);
  WriteFile(dir / "small.img", PatternImage(k360, 6));
  const RunResult r = dir.Run(
      {"--fda=small.img", "--dir", "images", "--keys", "1ia", "--", "/LCD"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(ReadFile(dir / "images/TAVO-IMG.FIL") == PatternImage(k360, 6));
  EXPECT_FALSE(Exists(dir / "TAVO-IMG.FIL"));
  record[16] = 1;
  EXPECT_EQ(ReadFile(dir / "images/ZO.INI"), record);
}

TEST(FlpimageEndToEnd, LockedFloppyRefusesTheWriteBack) {
  ScratchDir dir;
  const std::string floppy = PatternImage(k360, 7);
  WriteFile(dir / "floppy.img", floppy);
  WriteFile(dir / "TAVO-IMG.FIL", PatternImage(k360, 8));
  const RunResult r = dir.Run(
      {"--fda", "floppy.img:ro", "--keys", "1ra", "--screen", "screen.txt"});
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_TRUE(ReadFile(dir / "floppy.img") == floppy);
  EXPECT_NE(ScreenOf(dir).find(
                "Target floppy has a bad sector or is not properly formatted!"),
            std::string::npos);
  EXPECT_NE(ScreenOf(dir).find("Operation failed."), std::string::npos);
}

TEST(FlpimageEndToEnd, EmptyDriveImagesZeroBytes) {
  ScratchDir dir;
  const RunResult r = dir.Run({"--fda", ":360K", "--keys", "1ia"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadFile(dir / "TAVO-IMG.FIL"), std::string(k360, '\0'));
}

// Esc after 100 sectors: what was done is on disk once flpimage has ended.
TEST(FlpimageEndToEnd, EscDuringEitherPassKeepsWhatWasDone) {
  ScratchDir dir;
  const std::string floppy = PatternImage(k144, 9);
  WriteFile(dir / "floppy.img", floppy);
  RunResult r =
      dir.Run({"--fda", "floppy.img", "--keys", "4ia{Wait 100}{Esc}"});
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_TRUE(ReadFile(dir / "TAVO-IMG.FIL") == floppy.substr(0, 101 * 512));

  r = dir.Run({"--fdb", "blank.img:1.44M", "--keys", "4rb{Wait 100}{Esc}"});
  EXPECT_EQ(r.status, 1) << r.errors;
  const std::string blank = ReadFile(dir / "blank.img");
  ASSERT_EQ(blank.size(), k144);
  EXPECT_TRUE(blank.substr(0, 101 * 512) == floppy.substr(0, 101 * 512));
  EXPECT_EQ(blank.substr(101 * 512), std::string(k144 - 101 * 512, '\0'));
}

TEST(FlpimageEndToEnd, KeysRunningOutEndWithStatus3) {
  ScratchDir dir;
  WriteFile(dir / "floppy.img", PatternImage(k360, 1));
  const RunResult r = dir.Run({"--fda", "floppy.img", "--keys", "1"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.errors.find("keys of --keys ran out"), std::string::npos);
}

// Refused before anything is written: status 2, the folder as it was.
struct RefusalCase {
  const char *name;
  std::vector<std::string> args;
  const char *says;
};

class FlpimageRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FlpimageRefusal, LeavesEverythingAsItWas) {
  const RefusalCase &c = GetParam();
  ScratchDir dir;
  WriteFile(dir / "floppy.img", PatternImage(k360, 2));
  WriteFile(dir / "odd.img", PatternImage(100000, 3));
  WriteFile(dir / "TAVO-IMG.FIL", PatternImage(k360, 4));
  EXPECT_TRUE(Refused(dir, c.args, c.says));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, FlpimageRefusal,
    ::testing::Values(
        RefusalCase{"SameFileTwice",
                    {"--fda", "floppy.img", "--fdb", "./floppy.img"},
                    "are the same file"},
        RefusalCase{"FloppyIsTheImageFile",
                    {"--fda", "TAVO-IMG.FIL"},
                    "a floppy cannot be its own image"},
        RefusalCase{"NewFloppyNamedAsTheImageFile",
                    {"--fdb", "tavo-img.fil:360K", "--dir", "."},
                    "a floppy cannot be its own image"},
        RefusalCase{"SizeOfNoType", {"--fda", "odd.img"}, "no floppy type"},
        RefusalCase{"NewWithoutType", {"--fda", "new.img"}, "give its type"},
        RefusalCase{
            "NewLocked", {"--fda", "new.img:1.44M:ro"}, "never created"},
        RefusalCase{"UnknownType", {"--fda", ":2.88M"}, "no such floppy type"},
        RefusalCase{"DirNotAFolder", {"--dir", "floppy.img"}, "not a folder"},
        RefusalCase{"DirMissing", {"--dir", "nowhere"}, "cannot open nowhere"},
        RefusalCase{"DriveTwice",
                    {"--fda", "floppy.img", "--fda", "floppy.img"},
                    "given twice"},
        RefusalCase{"BadKeys", {"--keys", "{Nope}"}, "--keys"},
        RefusalCase{"UnknownOption", {"--hd0", "floppy.img"}, "unknown option"},
        RefusalCase{"TailTooLong",
                    {"--", std::string(130, 'x')},
                    "DOS passes at most 126"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host_test
