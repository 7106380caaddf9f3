// flpimage end to end on small image files: a floppy imaged into the
// folder's TAVO-IMG.FIL and written back, the refusals that come before
// anything is written, a locked floppy, --dir and the command tail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "host/common/screenshot.h"
#include "tests/host/drvclone_run.h"
#include "tests/host/png_picture.h"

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

// A blank floppy made for the run that is only read is removed again, and
// said so; one written to stays (above).
TEST(FlpimageEndToEnd, BlankFloppyOnlyReadIsRemovedAgain) {
  ScratchDir dir;
  const RunResult r = dir.Run({"--fdb", "blank.img:1.44M", "--keys", "4ib"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadFile(dir / "TAVO-IMG.FIL"), std::string(k144, '\0'));
  EXPECT_FALSE(Exists(dir / "blank.img"));
  EXPECT_NE(r.errors.find(
                "blank.img: nothing was written to this new image; removed"),
            std::string::npos)
      << r.errors;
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
  EXPECT_EQ(r.errors.find("does nothing"), std::string::npos) << r.errors;
}

// Without a ZO.INI the switches do nothing, as on DOS: said on Linux.
TEST(FlpimageEndToEnd, ASwitchWithoutZoIniIsSaidToDoNothing) {
  for (const char *tail : {"/LCD", "/lcdoff"}) {
    ScratchDir dir;
    WriteFile(dir / "small.img", PatternImage(k360, 6));
    const RunResult r =
        dir.Run({"--fda=small.img", "--keys", "1ia", "--", tail});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.errors.find("has none: the switch does nothing"),
              std::string::npos)
        << r.errors;
    EXPECT_FALSE(Exists(dir / "ZO.INI"));
  }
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

// No floppy in the drive: every sector "x", a failure, and the image that
// was there before is kept.
TEST(FlpimageEndToEnd, EmptyDriveFailsAndKeepsTheImage) {
  ScratchDir dir;
  const std::string old = PatternImage(k360, 4);
  WriteFile(dir / "TAVO-IMG.FIL", old);
  const RunResult r =
      dir.Run({"--fda", ":360K", "--keys", "1iay", "--screen", "screen.txt"});
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_NE(ScreenOf(dir).find(std::string(80, 'x')), std::string::npos);
  EXPECT_NE(ScreenOf(dir).find("\nOperation failed.\n"), std::string::npos);
  EXPECT_TRUE(ReadFile(dir / "TAVO-IMG.FIL") == old);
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

// --version as drvclone has it; the help names it, and the 25 rows the
// program runs in.
TEST(FlpimageEndToEnd, VersionAndHelpOnStandardOutput) {
  ScratchDir dir;
  for (const char *option : {"--version", "--help"}) {
    const std::string command = std::string(PROGRAM_PATH) + " " + option +
                                " > '" + (dir / "out.txt") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << option;
    const std::string out = ReadFile(dir / "out.txt");
    if (std::string(option) == "--version") {
      EXPECT_EQ(out.rfind("flpimage for Linux ", 0), 0u) << out;
      continue;
    }
    EXPECT_NE(out.find("flpimage --help | --version"), std::string::npos);
    EXPECT_NE(out.find("In a terminal of at least 80 x 25"), std::string::npos);
    EXPECT_EQ(out.find("26 rows"), std::string::npos);
  }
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
  ASSERT_EQ(symlink("TAVO-IMG.FIL", (dir / "link.img").c_str()), 0);
  ASSERT_EQ(link((dir / "TAVO-IMG.FIL").c_str(), (dir / "hard.img").c_str()),
            0);
  ASSERT_EQ(symlink("nothing.img", (dir / "dangle.img").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  WriteFile(dir / "ZO.INI", std::string(23, 'z'));
  ASSERT_EQ(link((dir / "ZO.INI").c_str(), (dir / "settings.lnk").c_str()), 0);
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
        RefusalCase{"LinkToTheImageFile",
                    {"--fda", "link.img"},
                    "a floppy cannot be its own image"},
        RefusalCase{"HardLinkOfTheImageFile",
                    {"--fdb", "hard.img:ro"},
                    "a floppy cannot be its own image"},
        RefusalCase{"TheImageFileThroughTheFolder",
                    {"--fda", "sub/../TAVO-IMG.FIL", "--dir", "sub/.."},
                    "a floppy cannot be its own image"},
        RefusalCase{"NewFloppyThroughADanglingLink",
                    {"--fda", "dangle.img:360K"},
                    "a link to a file that does not exist"},
        RefusalCase{"ScreenIsAFloppy",
                    {"--fda", "floppy.img", "--screen", "floppy.img"},
                    "--screen floppy.img: is one of the drives"},
        RefusalCase{"ScreenIsTheImageFile",
                    {"--fda", "floppy.img", "--screen", "link.img"},
                    "--screen link.img: is the image file of --dir"},
        RefusalCase{"NewScreenNamedAsTheImageFile",
                    {"--fda", "floppy.img", "--screen", "Tavo-Img.Fil"},
                    "--screen Tavo-Img.Fil: is the image file of --dir"},
        RefusalCase{"ScreenNotAFile",
                    {"--screen", "sub"},
                    "--screen sub: not a regular file"},
        // The screen text would replace the settings.
        RefusalCase{"ScreenIsTheSettingsFile",
                    {"--fda", "floppy.img", "--screen", "ZO.INI"},
                    "--screen ZO.INI: is the settings file ZO.INI of --dir"},
        RefusalCase{
            "NewScreenNamedAsTheSettingsFile",
            {"--fda", "floppy.img", "--dir", "sub", "--screen", "sub/zo.ini"},
            "--screen sub/zo.ini: is the settings file ZO.INI"},
        RefusalCase{"FloppyIsTheSettingsFile",
                    {"--fda", "settings.lnk:360K"},
                    "settings.lnk is ZO.INI of --dir"},
        RefusalCase{"NewFloppyNamedAsTheSettingsFile",
                    {"--fdb", "Zo.Ini:360K"},
                    "Zo.Ini is ZO.INI of --dir"},
        RefusalCase{"ScreenshotIsTheSettingsFile",
                    {"--fda", "floppy.img", "--screenshot", "settings.lnk"},
                    "--screenshot settings.lnk: is the settings file ZO.INI"},
        RefusalCase{"ScreenshotIsAFloppy",
                    {"--fdb", "floppy.img", "--screenshot", "./floppy.img"},
                    "--screenshot ./floppy.img: is one of the drives"},
        RefusalCase{"ScreenshotIsTheImageFile",
                    {"--fda", "floppy.img", "--screenshot", "hard.img"},
                    "--screenshot hard.img: is the image file of --dir"},
        RefusalCase{"ScreenshotNotAFile",
                    {"--screenshot", "/dev/null"},
                    "--screenshot /dev/null: not a regular file"},
        // Both would be written, and one lost.
        RefusalCase{"ScreenAndScreenshotOneFile",
                    {"--fda", "floppy.img", "--screen", "final.txt",
                     "--screenshot", "./final.txt"},
                    "--screen final.txt and --screenshot ./final.txt are one "
                    "file"},
        RefusalCase{"AmbiguousOption", {"--fd", "floppy.img"}, "is ambiguous"},
        RefusalCase{"HelpWithAValue", {"--help=yes"}, "takes no value"},
        RefusalCase{"SizeOfNoType", {"--fda", "odd.img"}, "no floppy type"},
        RefusalCase{"NewWithoutType", {"--fda", "new.img"}, "give its type"},
        RefusalCase{
            "NewLocked", {"--fda", "new.img:1.44M:ro"}, "never created"},
        RefusalCase{"UnknownType", {"--fda", ":2.88M"}, "no such floppy type"},
        // An existing image with a suffix that is none of the floppy's.
        RefusalCase{"ExistingWithUnknownType",
                    {"--fda", "floppy.img:2.88M"},
                    "floppy.img:2.88M: 2.88M is neither a floppy type (360K, "
                    "720K, 1.2M or 1.44M) nor ro"},
        RefusalCase{"ExistingWithUpperCaseRo",
                    {"--fdb", "floppy.img:360K:RO"},
                    "floppy.img:360K:RO: RO is neither a floppy type"},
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

// The final screen of a finished pass as a picture: the dots, the last
// line and the banner's title in their colours.
TEST(FlpimageScreenshotTest, TheFinalScreenAsVgaShowsIt) {
  ScratchDir dir;
  WriteFile(dir / "floppy.img", PatternImage(k360, 3));
  const RunResult r =
      dir.Run({"--fda", "floppy.img", "--keys", "1ia", "--screenshot",
               "final.png", "--screen", "final.txt"});
  ASSERT_EQ(r.status, 0) << r.errors;
  Screenshot shot;
  LoadScreenshot(dir / "final.png", dir / "final.txt", shot);
  if (HasFatalFailure()) return;
  ExpectText(shot, "Operation completed.", 7, 0);
  ExpectText(shot, "........", 7, 0);
  ExpectText(shot, "Floppy Cloning Utility", 11, 0);
}

// An output that cannot be written is no success: status 7.
TEST(FlpimageScreenshotTest, AnUnwritablePictureIsReported) {
  ScratchDir dir;
  WriteFile(dir / "floppy.img", PatternImage(k360, 3));
  const RunResult r = dir.Run({"--fda", "floppy.img", "--keys", "{Esc}",
                               "--screenshot", "nowhere/final.png"});
  EXPECT_EQ(r.status, 7) << r.errors;
  EXPECT_NE(r.errors.find("nowhere/final.png"), std::string::npos) << r.errors;
}

// Past the file-size limit, as on a full disk; the floppy untouched.
TEST(FlpimageScreenshotTest, OutputsThatCannotBeWrittenEndWithStatus7) {
  for (const char *option : {"--screen", "--screenshot"}) {
    ScratchDir dir;
    WriteFile(dir / "floppy.img", PatternImage(k360, 3));
    dir.LimitFileSize(64);
    const RunResult r =
        dir.Run({"--fda", "floppy.img", "--keys", "{Esc}", option, "out"});
    EXPECT_EQ(r.status, 7) << option << ": " << r.errors;
    EXPECT_NE(r.errors.find("cannot write out"), std::string::npos)
        << r.errors;
    EXPECT_TRUE(ReadFile(dir / "floppy.img") == PatternImage(k360, 3));
  }
}

// --help and --version to a full device, and closed standard streams,
// which no floppy takes the place of.
TEST(FlpimageStreamsTest, NoFloppyIsWrittenAndTheStatusTells) {
  const struct {
    std::vector<int> closed;
    const char *output;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{2}, "/dev/null", {"--fda", "floppy.img", "--keys", "x"}, 3},
      {{0, 1, 2}, "/dev/null", {"--fda", "floppy.img", "--keys", "x"}, 3},
      {{}, "/dev/full", {"--help"}, 7},
      {{}, "/dev/full", {"--version"}, 7},
  };
  for (const auto &c : cases) {
    ScratchDir dir;
    WriteFile(dir / "floppy.img", PatternImage(k360, 3));
    const auto before = dir.Files();
    dir.CloseStandard(c.closed);
    dir.OutputTo(c.output);
    const RunResult r = dir.Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.errors;
    EXPECT_TRUE(dir.Files() == before) << c.args[0];
  }
}

// A FIFO (or a folder) where the program, or the virtual PC's store of the
// DOS attributes, opens its files would hang it or mislead it.
TEST(FlpimageProgramsFilesTest, SomethingElseUnderTheirNamesIsRefused) {
  const struct {
    const char *name;
    bool folder;  // else a FIFO
    const char *keys;
  } cases[] = {
      {"TAVO-IMG.FIL", false, "1ia"}, {"zo.ini", false, "1ia"},
      {".dosattr", false, "{Esc}"},   {".dosattr", true, "{Esc}"},
      {".dosattr.new", false, "1ia"},
  };
  for (const auto &c : cases) {
    ScratchDir dir;
    WriteFile(dir / "floppy.img", PatternImage(k360, 2));
    if (std::string(c.name) != "zo.ini") WriteFile(dir / "ZO.INI", "");
    ASSERT_EQ(c.folder ? mkdir((dir / c.name).c_str(), 0755)
                       : mkfifo((dir / c.name).c_str(), 0644),
              0);
    const RunResult r = dir.Run({"--fda", "floppy.img", "--keys", c.keys});
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.errors.find(std::string(c.name) + ": not a regular file"),
              std::string::npos)
        << r.errors;
  }
}

}  // namespace
}  // namespace host_test
