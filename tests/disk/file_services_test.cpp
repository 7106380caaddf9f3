// FileExists and DriveIsRemote on a virtual PC booted in this process, with
// a host folder mapped as drive C.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "disk/drive_is_remote.h"
#include "disk/file_exists.h"
#include "tests/harness/harness.h"
#include "tests/harness/temp_folder.h"

namespace {

struct ExistsCase {
  // Path handed to FileExists as it stands: with or without a drive letter, in either case, with
  // wildcards or empty.
  const char *name;
  bool exists;
};

// C: holds ZO.INI (hidden, system, read-only), TAVO-IMG.FIL and the
// directory DATA.
class FileExists : public testing::TestWithParam<ExistsCase> {};

TEST_P(FileExists, FindsEntriesWhateverTheirAttributes) {
  harness::TempFolder c;
  c.Write("ZO.INI", {0});
  c.Write("TAVO-IMG.FIL", {1});
  c.Write("DATA/X.BIN", {2});
  vpc::Config config;
  config.folders = {{'C', c.path(), std::nullopt, false}};
  harness::Machine m(config);
  // 07h is read-only (1) + hidden (2) + system (4). A plain DOS search skips hidden and system
  // files, so the ZO.INI cases would pass without testing this if the call failed.
  ASSERT_FALSE(machine::DosSetAttributes("ZO.INI", 0x07).carry);
  // Drops the calls made by start-up and by setting the attributes, so the counts below cover
  // FileExists alone.
  m.traffic().Clear();
  EXPECT_EQ(disk::FileExists(GetParam().name), GetParam().exists);
  // The search asks for every attribute (3Fh), into an area of its own.
  const auto searches = m.traffic().Calls(0x21, 0x4E);
  // An empty name must be answered without asking DOS; any other name costs exactly one search,
  // found or not.
  ASSERT_EQ(searches.size(), GetParam().name[0] ? 1u : 0u);
  if (!searches.empty()) {
    EXPECT_EQ(searches[0].in.cx, 0x3F);
    EXPECT_EQ(m.traffic().Calls(0x21, 0x1A).size(), 1u);
  }
}

// Cases are named by index because test names can't hold the backslashes, dots and wildcards of
// these paths.
INSTANTIATE_TEST_SUITE_P(
    Names, FileExists,
    testing::Values(ExistsCase{"ZO.INI", true}, ExistsCase{"C:\\zo.ini", true},
                    ExistsCase{"TAVO-IMG.FIL", true},
                    ExistsCase{"C:\\*.*", true}, ExistsCase{"DATA", true},
                    ExistsCase{"DATA\\*.BIN", true},
                    ExistsCase{"TAVO-IMG.?IL", true},
                    ExistsCase{"NOSUCH.INI", false},
                    ExistsCase{"D:\\ZO.INI", false},
                    ExistsCase{"..\\ZO.INI", false}, ExistsCase{"", false}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

// A root directory has no "." and ".." entries, so even *.* matches nothing here.
TEST(FileExistsEmptyDrive, RootWithNothingInItFindsNothing) {
  harness::TempFolder c;
  vpc::Config config;
  config.folders = {{'C', c.path(), std::nullopt, false}};
  harness::Machine m(config);
  EXPECT_FALSE(disk::FileExists("C:\\*.*"));
}

struct RemoteCase {
  char letter;
  // Drive number expected in BL, counted from A = 1. The letter is upper-cased and 40h subtracted
  // in a byte: 'c' gives 43h - 40h = 3, and '1' gives 31h - 40h = F1h.
  uint8_t bl;
  bool remote;
};

class DriveIsRemote : public testing::TestWithParam<RemoteCase> {};

TEST_P(DriveIsRemote, AsksDosForTheDriveNumber) {
  vpc::Config config;
  config.remoteDrives = {14};  // N:
  harness::Machine m(config);
  m.traffic().Clear();
  EXPECT_EQ(disk::DriveIsRemote(GetParam().letter), GetParam().remote);
  const auto calls = m.traffic().Calls(0x21, 0x44);
  // Even a character that is no drive letter is passed on to DOS, once.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].in.ax, 0x4409);
  EXPECT_EQ(calls[0].in.bl(), GetParam().bl);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, DriveIsRemote,
    testing::Values(RemoteCase{'A', 1, false}, RemoteCase{'c', 3, false},
                    RemoteCase{'N', 14, true}, RemoteCase{'n', 14, true},
                    RemoteCase{'Q', 17, false},  // DOS has no Q: carry set
                    RemoteCase{'1', 0xF1, false}),
    [](const auto &info) {
      // The index keeps names unique should a letter be listed twice.
      return std::string(1, info.param.letter) + "_" +
             std::to_string(info.index);
    });

}  // namespace
