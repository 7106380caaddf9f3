// drvclone end to end, without a terminal: refusals, copies and test passes
// on small image files, the final screen file, the keys running out, the
// endings by signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "tests/host/drvclone_run.h"

namespace host_test {
namespace {

constexpr uint64_t Cylinder = 16 * 63 * 512;  // 16 heads, 63 sectors
constexpr uint64_t Small = 20 * Cylinder;     // 20/16/63, 10.3 MB
constexpr const char *CopyAll = "n0{Enter}{Enter}y";
constexpr const char *TestAll = "y0{Enter}{Enter}";

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The screen file's rows with the three columns left of the dialog window
// taken off.
bool HasLine(const std::string &screen, const std::string &line) {
  for (const std::string &l : Lines(screen))
    if (l == "   " + line) return true;
  return false;
}

// --- Refusals: exit status 2, a message, and no file written or changed.

struct Refusal {
  const char *name;
  std::vector<std::string> args;
  const char *message;  // part of what drvclone writes
};

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, RefusesWithStatus2AndWritesNothing) {
  ScratchDir dir;
  WriteFile(dir / "a.img", PatternImage(Small, 1));
  WriteFile(dir / "b.img", PatternImage(Small, 2));
  WriteFile(dir / "empty.img", "");
  mkdir((dir / "folder").c_str(), 0755);
  symlink("a.img", (dir / "link.img").c_str());
  symlink("new.img", (dir / "dangling.img").c_str());
  symlink("missing.img", (dir / "nothing.img").c_str());
  EXPECT_TRUE(Refused(dir, GetParam().args, GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Options, RefusalTest,
    ::testing::Values(
        Refusal{"SameFileTwice",
                {"--hd0", "a.img", "--hd1", "a.img"},
                "are the same file or device"},
        Refusal{"SameFileThroughSymlink",
                {"--hd0", "a.img", "--hd1", "link.img:20/16/63"},
                "are the same file or device"},
        Refusal{"SameFileThroughPath",
                {"--hd0", "folder/../a.img", "--hd1", "./a.img:ro"},
                "are the same file or device"},
        Refusal{"DanglingLinkToTheOtherNewImage",
                {"--hd0", "new.img:20/16/63", "--hd1", "dangling.img:20/16/63"},
                "are the same file or device"},
        Refusal{"DanglingLinkToNothing",
                {"--hd0", "a.img", "--hd1", "nothing.img:20/16/63"},
                "a link to a file that does not exist"},
        Refusal{"ScreenIsADrive",
                {"--hd0", "a.img", "--hd1", "b.img", "--screen", "a.img"},
                "--screen a.img: is one of the drives"},
        Refusal{"ScreenThroughALinkToADrive",
                {"--hd0", "a.img:ro", "--screen", "link.img"},
                "is one of the drives"},
        Refusal{"ScreenIsANewDrive",
                {"--hd0", "a.img", "--hd1", "new.img:20/16/63", "--screen",
                 "new.img"},
                "is one of the drives"},
        Refusal{"ScreenIsAFolder",
                {"--hd0", "a.img", "--screen", "folder"},
                "not a regular file"},
        Refusal{"ScreenCannotBeCreated",
                {"--hd0", "a.img", "--screen", "nowhere/screen.txt"},
                "cannot open nowhere/screen.txt"},
        Refusal{"ScreenThroughADanglingLink",
                {"--hd0", "a.img", "--screen", "nothing.img"},
                "a link to a file that does not exist"},
        Refusal{"SameNewFileTwice",
                {"--hd0", "new.img:20/16/63", "--hd1", "./new.img:20/16/63"},
                "are the same file or device"},
        Refusal{"NewFileWithoutGeometry",
                {"--hd0", "a.img", "--hd1", "new.img"},
                "give its geometry"},
        // An existing image with a suffix that is none of the drive's.
        Refusal{"ExistingWithUnknownSuffix",
                {"--hd0", "a.img:RO"},
                "a.img:RO: RO is neither a geometry (C/H/S) nor ro"},
        Refusal{"ExistingWithBadGeometry",
                {"--hd0", "a.img:20x16x63"},
                "a.img:20x16x63: 20x16x63 is neither a geometry (C/H/S) nor "
                "ro"},
        Refusal{"NewFileReadOnly",
                {"--hd0", "a.img", "--hd1", "new.img:20/16/63:ro"},
                "read-only drive is never created"},
        // The first drive would be created: the second's refusal stops that.
        Refusal{"NewFileThenMissingGeometry",
                {"--hd0", "new.img:20/16/63", "--hd1", "other.img"},
                "give its geometry"},
        Refusal{
            "NewFileThenUnopenable",
            {"--hd0", "new.img:20/16/63", "--hd1", "nowhere/x.img:20/16/63"},
            "cannot open nowhere/x.img"},
        Refusal{"TooManyCylinders",
                {"--hd0", "a.img:1025/16/63"},
                "cylinders must be 1 to 1024"},
        Refusal{"NoCylinders",
                {"--hd0", "a.img:0/16/63"},
                "cylinders must be 1 to 1024"},
        Refusal{"TooManyHeads",
                {"--hd0", "a.img:20/257/63"},
                "heads must be 1 to 256"},
        Refusal{"TooManySectors",
                {"--hd0", "a.img:20/16/64"},
                "sectors per track must be 1 to 63"},
        Refusal{"NoSectors",
                {"--hd0", "a.img:20/16/0:ro"},
                "sectors per track must be 1 to 63"},
        Refusal{
            "TwoCounts", {"--hd0", "new.img:20/16"}, "cylinders/heads/sectors"},
        Refusal{"UnknownOption",
                {"--hd0", "a.img", "--hd2", "b.img"},
                "unknown option --hd2"},
        Refusal{"StrayArgument", {"a.img"}, "unexpected argument a.img"},
        Refusal{"ValueForAFlag", {"--demo=yes"}, "--demo takes no value"},
        Refusal{"AmbiguousStart", {"--hd", "a.img"}, "--hd is ambiguous"},
        Refusal{"ShortUnknown", {"-x"}, "unknown option -x"},
        Refusal{"MissingInlineValue", {"--screen="}, "--screen needs a value"},
        Refusal{"MissingValue", {"--hd0"}, "--hd0 needs a value"},
        Refusal{"DriveTwice",
                {"--hd0", "a.img", "--hd0", "b.img"},
                "--hd0 given twice"},
        Refusal{"BadKeyName", {"--keys", "n{Bogus}"}, "--keys"},
        Refusal{"DemoWithDrive",
                {"--demo", "--hd0", "a.img"},
                "cannot be combined"},
        Refusal{"UnopenableFolder",
                {"--hd0", "folder", "--hd1", "b.img"},
                "neither a regular file nor a block device"},
        Refusal{"EmptyImage", {"--hd0", "empty.img:20/16/63"}, "empty"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ImageSizeRefusalTest, BelowOneCylinderNeedsAGeometry) {
  ScratchDir dir;
  WriteFile(dir / "tiny.img", std::string(Cylinder - 512, 'x'));
  WriteFile(dir / "b.img", PatternImage(Small, 2));
  EXPECT_TRUE(Refused(dir, {"--hd0", "tiny.img", "--hd1", "b.img"},
                      "less than one cylinder"));
}

// A medium that refuses writing, without ":ro": the refusal names the fix.
// As root no file's mode refuses; a read-only sysfs attribute does.
TEST(ReadOnlyMediumRefusalTest, WithoutRoSaysToAddIt) {
  const std::string readOnly = "/sys/kernel/notes";
  if (!Exists(readOnly)) GTEST_SKIP() << "no " << readOnly;
  ScratchDir dir;
  const RunResult r =
      dir.Run({"--hd0", readOnly + ":1/1/1", "--hd1", "new.img:20/16/63"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.errors.find("for writing: Permission denied; add :ro"),
            std::string::npos)
      << r.errors;
  EXPECT_FALSE(Exists(dir / "new.img"));
}

// --- Runs on two small images.

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = PatternImage(Small, 1);
    target_ = PatternImage(Small, 2);
    WriteFile(dir_ / "source.img", source_);
    WriteFile(dir_ / "target.img", target_);
  }
  RunResult Run(const std::string &keys, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--hd0",      "source.img", "--hd1",
                                     "target.img", "--keys",     keys,
                                     "--screen",   "screen.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    return dir_.Run(args);
  }
  std::string Screen() const { return ReadFile(dir_ / "screen.txt"); }

  ScratchDir dir_;
  std::string source_, target_;
};

TEST_F(RunTest, CopyMakesTheTargetIdenticalAndWritesTheScreen) {
  const RunResult r = Run(CopyAll);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(ReadFile(dir_ / "target.img") == source_);
  EXPECT_TRUE(ReadFile(dir_ / "source.img") == source_);
  const std::string screen = Screen();
  const std::vector<std::string> lines = Lines(screen);
  EXPECT_EQ(lines.size(), 25u);
  for (const std::string &line : lines)
    EXPECT_TRUE(line.empty() || line.back() != ' ') << "[" << line << "]";
  EXPECT_NE(lines[2].find("Hard Drive Cloning Utility"), std::string::npos);
  // The geometry follows from the size: 10.3 MB is 20 cylinders of 16 x 63.
  EXPECT_TRUE(HasLine(screen, "The source drive has 20 cylinders."));
  EXPECT_TRUE(HasLine(screen, "Number of cylinders to clone: 19"));
  EXPECT_TRUE(HasLine(screen, "Copying cylinder 19, head 15, sector 63"));
  EXPECT_TRUE(HasLine(screen, "Done!"));
  EXPECT_TRUE(HasLine(screen, "0 sectors on source drive found bad."));
  EXPECT_TRUE(HasLine(screen, "0 sectors on target drive are bad."));
}

TEST_F(RunTest, CopyFromDrive1OntoANewImage) {
  // Drive 1 is the source; drive 0 a new sparse image of the same geometry.
  const RunResult r =
      dir_.Run({"--hd0", "new.img:20/16/63", "--hd1", "source.img:20/16/63",
                "--keys", "n1{Enter}{Enter}y", "--screen", "screen.txt"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(ReadFile(dir_ / "new.img") == source_);
}

TEST_F(RunTest, TestPassLeavesTheTargetUntouched) {
  const RunResult r = Run(TestAll);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(ReadFile(dir_ / "target.img") == target_);
  EXPECT_TRUE(HasLine(Screen(), "Testing cylinder 19, head 15, sector 63"));
}

TEST_F(RunTest, ReadOnlyTargetAnswersWritesWithWriteProtected) {
  const RunResult r = dir_.Run({"--hd0", "source.img", "--hd1",
                                "target.img:20/16/63:ro", "--keys",
                                "n0"
                                "19{Enter}"
                                "19{Enter}"
                                "n"
                                "y",
                                "--screen", "screen.txt"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(ReadFile(dir_ / "target.img") == target_);
  // One cylinder: every one of its 16 x 63 writes refused.
  EXPECT_TRUE(HasLine(Screen(), "1008 sectors on target drive are bad."));
}

TEST_F(RunTest, GeometryGivenForASmallerImageFailsPastItsEnd) {
  // 21 cylinders reported on a 20-cylinder image: the last one is missing.
  const RunResult r =
      dir_.Run({"--hd0", "source.img:21/16/63", "--hd1", "big.img:21/16/63",
                "--keys", CopyAll, "--screen", "screen.txt"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(HasLine(Screen(), "1008 sectors on source drive found bad."));
  EXPECT_TRUE(ReadFile(dir_ / "big.img").substr(0, Small) == source_);
}

TEST_F(RunTest, TheProgramsExitCodeIsTheFrontEnds) {
  const RunResult r = Run("n{Esc}");
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_TRUE(HasLine(Screen(), "Program aborted!"));
  EXPECT_TRUE(ReadFile(dir_ / "target.img") == target_);
}

TEST_F(RunTest, AClickOfTheKeysReachesTheProgram) {
  // A click is ignored at the source question and answers the translation
  // question with No; a lost click would leave F3 to that question.
  const RunResult r = Run("n{Click}0{Enter}5{Enter}{Click}n");
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_TRUE(HasLine(Screen(), "The default is don't translate. [Yes/No]? No"))
      << Screen();
  EXPECT_TRUE(ReadFile(dir_ / "target.img") == target_);
}

TEST_F(RunTest, KeysRunningOutStopWithStatus3) {
  // The prompt for the highest cylinder waits for a line.
  const RunResult line = Run("y0");
  EXPECT_EQ(line.status, 3) << line.errors;
  EXPECT_NE(line.errors.find("keys of --keys ran out"), std::string::npos);
  EXPECT_NE(Screen().find("type the number of the highest cylinder"),
            std::string::npos);
  // The first question polls for a key or a mouse button.
  const RunResult poll = Run("");
  EXPECT_EQ(poll.status, 3) << poll.errors;
  EXPECT_NE(Screen().find("Shall we proceed with the test first?"),
            std::string::npos);
  EXPECT_TRUE(ReadFile(dir_ / "target.img") == target_);
}

TEST_F(RunTest, EscInTheMiddleOfAPassStopsIt) {
  const RunResult r = Run(std::string(CopyAll) + "{Wait 500}{Esc}");
  EXPECT_EQ(r.status, 1) << r.errors;
  const std::string target = ReadFile(dir_ / "target.img");
  // Sector 501 and later kept their old bytes.
  EXPECT_TRUE(target.substr(0, 500 * 512) == source_.substr(0, 500 * 512));
  EXPECT_TRUE(target.substr(600 * 512) == target_.substr(600 * 512));
}

// A new target image is left only where the run wrote to it or a map
// describes it; one removed is named on standard error.
struct NewImageCase {
  const char *name;
  const char *keys;
  bool map;
  bool kept;
};

class NewImageTest : public ::testing::TestWithParam<NewImageCase> {};

TEST_P(NewImageTest, IsKeptOnlyWhenWrittenOrMapped) {
  const NewImageCase &c = GetParam();
  ScratchDir dir;
  const std::string source = PatternImage(Small, 1);
  WriteFile(dir / "source.img", source);
  std::vector<std::string> args = {
      "--hd0", "source.img", "--hd1", "new.img:20/16/63", "--keys", c.keys};
  if (c.map) args.insert(args.end(), {"--map", "pass.map"});
  const RunResult r = dir.Run(args);
  EXPECT_EQ(r.status, 0) << r.errors;
  struct stat st;
  EXPECT_EQ(stat((dir / "new.img").c_str(), &st) == 0, c.kept);
  EXPECT_EQ(r.errors.find("new.img: nothing was written to this new image; "
                          "removed") != std::string::npos,
            !c.kept)
      << r.errors;
  if (c.kept && !c.map) {
    EXPECT_TRUE(ReadFile(dir / "new.img") == source);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewImageTest,
    ::testing::Values(NewImageCase{"QuitAtTheFirstQuestion", "{F3}", false,
                                   false},
                      NewImageCase{"TestPassOnly", TestAll, false, false},
                      NewImageCase{"TestPassWithAMap", TestAll, true, true},
                      NewImageCase{"Copy", CopyAll, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A file put in the new image's place meanwhile is somebody else's: kept.
// The run is a long test pass (7.84 GiB, sparse), stopped by SIGTERM.
TEST(NewImageTest, AFileInItsPlaceIsNeverRemoved) {
  ScratchDir dir;
  MakeSparse(dir / "source.img", 1024 * 255 * 63 * uint64_t(512));
  WriteFile(dir / "other.img", "somebody else's");
  const RunResult r = dir.RunWhile({"--hd0", "source.img", "--hd1",
                                    "new.img:1024/255/63", "--keys", TestAll},
                                   300, [&] {
                                     rename((dir / "other.img").c_str(),
                                            (dir / "new.img").c_str());
                                     kill(dir.child(), SIGTERM);
                                   });
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.errors;
  EXPECT_EQ(ReadFile(dir / "new.img"), "somebody else's");
  EXPECT_EQ(r.errors.find("removed"), std::string::npos) << r.errors;
}

// A long pass stopped by SIGTERM or SIGHUP: 128 + the signal, the copy so
// far flushed to the image. The pass is of the largest geometry, 7.84 GiB
// of a sparse source onto a new image (whose holes need no writes), so that
// it is still under way when the signal comes on any machine.
class SignalTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalTest, StopsWithItsStatusAfterFlushing) {
  ScratchDir dir;
  const uint64_t size = 1024 * 255 * 63 * uint64_t(512);  // all zeros
  MakeSparse(dir / "source.img", size);
  const RunResult r =
      dir.Run({"--hd0", "source.img", "--hd1", "target.img:1024/255/63",
               "--keys", CopyAll, "--screen", "screen.txt"},
              GetParam(), 300);
  EXPECT_EQ(r.status, 128 + GetParam()) << r.errors;
  EXPECT_NE(r.errors.find("stopped by"), std::string::npos) << r.errors;
  EXPECT_NE(ReadFile(dir / "screen.txt").find("Copying cylinder"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SIGTERM, SIGHUP));

TEST(HelpTest, ExplainsEveryOption) {
  ScratchDir dir;
  const RunResult r = dir.Run({"--help"});
  EXPECT_EQ(r.status, 0);
  // Standard output went to /dev/null: run it again into a file.
  const std::string command =
      std::string(PROGRAM_PATH) + " --help > '" + (dir / "help.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string help = ReadFile(dir / "help.txt");
  for (const char *option : {"--hd0", "--hd1", "--keys", "--screen", "--demo",
                             "--help", ":ro", "C/H/S", "Exit status"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(DemoTest, SaysWhenItRemakesAnExistingDemo) {
  ScratchDir dir;
  const RunResult first = dir.Run({"--demo", "--keys", "n{Esc}"});
  EXPECT_EQ(first.status, 1) << first.errors;
  EXPECT_EQ(first.errors.find("recreating"), std::string::npos);
  // A target written meanwhile is remade empty, and said so.
  WriteFile(dir / "demo/target.img", std::string(Small, 'x'));
  const RunResult second = dir.Run({"--demo", "--keys", "n{Esc}"});
  EXPECT_EQ(second.status, 1) << second.errors;
  EXPECT_NE(second.errors.find("./demo exists; recreating"), std::string::npos)
      << second.errors;
  EXPECT_EQ(ReadFile(dir / "demo/target.img"), std::string(Small, '\0'));
  // Never through a link.
  unlink((dir / "demo/target.img").c_str());
  WriteFile(dir / "keep.img", "precious");
  symlink("../keep.img", (dir / "demo/target.img").c_str());
  const RunResult linked = dir.Run({"--demo", "--keys", "n{Esc}"});
  EXPECT_EQ(linked.status, 2) << linked.errors;
  EXPECT_EQ(ReadFile(dir / "keep.img"), "precious");
}

TEST(DemoTest, MakesItsImagesAndCopiesAroundTheUnreadableSector) {
  ScratchDir dir;
  const RunResult r =
      dir.Run({"--demo", "--keys", CopyAll, "--screen", "screen.txt"});
  EXPECT_EQ(r.status, 0) << r.errors;
  const std::string screen = ReadFile(dir / "screen.txt");
  EXPECT_TRUE(HasLine(screen, "1 sectors on source drive found bad."));
  const std::string source = ReadFile(dir / "demo/source.img");
  const std::string target = ReadFile(dir / "demo/target.img");
  ASSERT_EQ(source.size(), Small);
  ASSERT_EQ(target.size(), Small);
  EXPECT_EQ(source.substr(0, 48).find("cylinder 0, head 0, sector 1"),
            std::string("demo source: ").size());
  // Equal but for the unreadable sector, which the copy leaves zero.
  const size_t bad = ((7 * 16 + 3) * 63 + 11) * 512;
  for (size_t i = 0; i < Small; i += 512) {
    if (i == bad)
      EXPECT_EQ(target.substr(i, 512), std::string(512, '\0'));
    else if (target.compare(i, 512, source, i, 512) != 0)
      ADD_FAILURE() << "sector at " << i << " differs";
  }
}

}  // namespace
}  // namespace host_test
