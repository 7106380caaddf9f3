// flpimage's census steps for the configuration file, on the virtual PC:
// where ZO.INI is looked for (COMSPEC's letter, Windows NT, a remote drive,
// an active partition), the display setting read from it, the /LCDOFF and
// /LCD switches written back, its attributes before and after, and the
// glyphs loaded in the setting's shape.
#include "disk/display_setting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/environment.h"
#include "disk/census.h"
#include "disk/disk_state.h"
#include "disk/drive_is_remote.h"
#include "disk/file_exists.h"
#include "tests/console/console_scenario.h"
#include "tests/harness/temp_folder.h"

namespace {

using console_test::StartConsole;

// ---- Where the configuration file is looked for

struct DirCase {
  const char *label;
  std::optional<std::string> shell;  // unset: no COMSPEC at all
  std::string programPath;
  bool nt, filesOnC, cRemote, activePartition;
  const char *configDir;
};

DirCase Param;

// Settles the setting with the flags the earlier census steps leave, and
// shows the folders chosen.
void ShowConfigDir() {
  StartConsole();
  console::RunningUnderNT = Param.nt;
  disk::ActivePartitionFound = Param.activePartition;
  disk::SettleDisplaySetting();
  kit::WriteLine(disk::ConfigDir.text);
  kit::WriteLine(disk::ConfigFilePath.text);
  machine::DosExit(0);
}

class ConfigDir : public testing::TestWithParam<DirCase> {};

TEST_P(ConfigDir, FollowsTheShellLetterAndTheDriveC) {
  Param = GetParam();
  harness::TempFolder c, d;
  if (Param.filesOnC) c.Write("COMMAND.COM", {0xCD, 0x20});
  vpc::Config config;
  config.folders = {{'C', c.path(), std::nullopt, false},
                    {'D', d.path(), std::nullopt, false}};
  config.environment = {"PATH=C:\\DOS"};
  if (Param.shell) config.environment.push_back("COMSPEC=" + *Param.shell);
  config.programPath = Param.programPath;
  if (Param.cRemote) config.remoteDrives = {3};
  const harness::Result r = harness::Run(config, ShowConfigDir);
  ASSERT_EQ(r.failure, "");
  const std::string screen = r.ScreenText();
  EXPECT_NE(screen.find(std::string(Param.configDir) + "\n" + Param.configDir +
                        "ZO.INI\n"),
            std::string::npos)
      << screen;
}

const std::string OnD = "D:\\TOOLS\\FLPIMAGE.COM";

INSTANTIATE_TEST_SUITE_P(
    Combinations, ConfigDir,
    testing::Values(DirCase{"ShellOnA", "A:\\COMMAND.COM", OnD, false, true,
                            false, true, "A:\\"},
                    DirCase{"ShellOnBLowerCase", "b:\\command.com", OnD, true,
                            true, false, true, "A:\\"},
                    DirCase{"ShellOnADigit", "1:\\COMMAND.COM", OnD, false,
                            true, false, true, "A:\\"},
                    DirCase{"ShellOnC", "C:\\COMMAND.COM", OnD, false, true,
                            false, false, "D:\\TOOLS\\"},
                    DirCase{"ShellOnCActivePartition", "c:\\command.com", OnD,
                            false, false, false, true, "C:\\"},
                    DirCase{"ActivePartitionBeatsRemote", "C:\\COMMAND.COM",
                            OnD, false, false, true, true, "C:\\"},
                    DirCase{"NTWithFilesOnC", "C:\\COMMAND.COM", OnD, true,
                            true, false, false, "C:\\"},
                    DirCase{"NTWithEmptyC", "C:\\COMMAND.COM", OnD, true, false,
                            false, false, "D:\\TOOLS\\"},
                    DirCase{"NTWithRemoteC", "C:\\COMMAND.COM", OnD, true, true,
                            true, false, "D:\\TOOLS\\"},
                    DirCase{"ShellOnDActivePartition", "D:\\COMMAND.COM", OnD,
                            false, false, false, true, "C:\\"},
                    DirCase{"ShellOnD", "D:\\COMMAND.COM", OnD, true, false,
                            false, false, "D:\\TOOLS\\"},
                    DirCase{"EmptyShellProgramOnD", "", OnD, false, true, false,
                            false, "D:\\TOOLS\\"},
                    DirCase{"NoShellProgramOnA", std::nullopt,
                            "A:\\FLPIMAGE.COM", false, true, false, true,
                            "A:\\"},
                    DirCase{"NoShellProgramOnDActivePartition", std::nullopt,
                            OnD, false, false, false, true, "C:\\"},
                    DirCase{"ProgramPathExpanded", "D:\\COMMAND.COM",
                            "d:\\tools\\..\\bin\\.\\flpimage.com", false, false,
                            false, false, "D:\\BIN\\"}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- The configuration file, through the whole census

struct FileCase {
  const char *label;
  std::optional<std::vector<uint8_t>> content;  // unset: no ZO.INI
  uint16_t attributes;
  std::string tail;
  bool lcd;
  std::optional<std::vector<uint8_t>> after;  // unset: as before
  uint16_t attributesAfter;
};

// 23 bytes of the suite's record, byte 16 as given, and extra bytes after.
std::vector<uint8_t> Record(uint8_t byte16, size_t extra = 0) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i < 23 + extra; ++i) v.push_back(uint8_t(0x40 + i));
  v[16] = byte16;
  return v;
}

std::vector<uint8_t> Prefix(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}

std::vector<uint8_t> Short(size_t n) {
  return std::vector<uint8_t>(n, 0x11);
}

// A short file written back: its bytes, then zero bytes, byte 16 the
// setting.
std::vector<uint8_t> Extended(size_t n, uint8_t byte16) {
  std::vector<uint8_t> v = Short(n);
  v.resize(23, 0);
  v[16] = byte16;
  return v;
}

void Census() {
  StartConsole();
  disk::StartupCensus();
  machine::DosExit(0);
}

// Drive 80h's first sector, the last one the census reads into
// SectorBuffer, is all FFh: none of it may reach the setting or the file.
vpc::Config FloppyMachine(const harness::TempFolder &c) {
  vpc::Config config;
  vpc::DriveConfig d80 = vpc::HardDrive(0x80, 4, 2, 3);
  d80.store = store::MakeMemoryStore(std::vector<uint8_t>(4 * 2 * 3 * 512, 0xFF));
  config.drives = {d80};
  config.folders = {{'C', c.path(), std::nullopt, false}};
  config.programPath = "C:\\FLPIMAGE.COM";
  return config;
}

uint16_t AttributesIn(const vpc::Config &config, const char *name) {
  harness::Machine m(config);
  return machine::DosGetAttributes(name).ax;
}

class ConfigFile : public testing::TestWithParam<FileCase> {};

TEST_P(ConfigFile, SettingSwitchesAndAttributes) {
  const FileCase &p = GetParam();
  harness::TempFolder c;
  vpc::Config config = FloppyMachine(c);
  if (p.content) {
    c.Write("ZO.INI", *p.content);
    harness::Machine m(config);
    ASSERT_FALSE(machine::DosSetAttributes("ZO.INI", p.attributes).carry);
  }
  config.commandTail = p.tail;
  const harness::Result r = harness::Run(config, Census);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.glyphs.size(), 1u);  // loaded once, after the setting
  EXPECT_EQ(r.glyphs[0].bytesPerGlyph, p.lcd ? 18 : 16);
  if (!p.content) {
    EXPECT_FALSE(c.Exists("ZO.INI"));
    return;
  }
  EXPECT_EQ(c.Read("ZO.INI"), p.after ? *p.after : *p.content);
  EXPECT_EQ(AttributesIn(config, "ZO.INI"), p.attributesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFile,
    testing::Values(
        FileCase{"NoFileSwitchIgnored", std::nullopt, 0, " /LCD", false,
                 std::nullopt, 0},
        FileCase{"SettingSeven", Record(7), 0x20, "", true, std::nullopt, 0x20},
        FileCase{"SettingOff", Record(0), 0x20, "", false, std::nullopt, 0x20},
        FileCase{"ReadOnlyFileIsRead", Record(1), 0x01, "", true, std::nullopt,
                 0x01},
        FileCase{"LcdWrittenBack", Record(0, 9), 0x20, " /LCD", true,
                 Record(1, 9), 0x01},
        FileCase{"LowerCaseSwitch", Record(0), 0x20, " /lcd", true, Record(1),
                 0x01},
        FileCase{"OffThenOn", Record(5), 0x20, " /LCDOFF /LCD", true, Record(1),
                 0x01},
        FileCase{"OnThenOff", Record(5), 0x20, " /LCD /LCDOFF", false,
                 Record(0), 0x01},
        FileCase{"OffInsideAWord", Record(5), 0x20, " X/LCDOFFY", false,
                 Record(0), 0x01},
        FileCase{"LastMentionDecides", Record(0), 0x20, " /FOO /LCD BAR\t/Q",
                 true, Record(1), 0x01},
        FileCase{"OtherAttributesGo", Record(1), 0x27, " /LCDOFF", false,
                 Record(0), 0x01},
        FileCase{"SixteenBytesReadAsOff", Short(16), 0x20, "", false,
                 std::nullopt, 0x20},
        FileCase{"SeventeenBytes", Prefix(Record(3), 17), 0x20, "", true,
                 std::nullopt, 0x20},
        FileCase{"EmptyFile", Short(0), 0x20, "", false, std::nullopt, 0x20},
        FileCase{"ShortFileGrowsWithZeros", Short(10), 0x20, " /LCD", true,
                 Extended(10, 1), 0x01},
        FileCase{"ShortFileTurnedOff", Short(20), 0x02, " /LCDOFF", false,
                 Extended(20, 0), 0x01}),
    [](const auto &info) { return std::string(info.param.label); });

// A ZO.INI that DOS finds but cannot open (here a directory): the setting
// is off without a switch, and with one the file is not written.
TEST(ConfigFileUnreadable, SettingOffAndNothingWritten) {
  for (const char *tail : {"", " /LCD"}) {
    SCOPED_TRACE(tail);
    harness::TempFolder c;
    c.Write("ZO.INI/KEEP.ME", {1, 2, 3});
    vpc::Config config = FloppyMachine(c);
    config.commandTail = tail;
    const harness::Result r = harness::Run(config, Census);
    ASSERT_EQ(r.failure, "");
    ASSERT_EQ(r.glyphs.size(), 1u);
    EXPECT_EQ(r.glyphs[0].bytesPerGlyph, tail[0] ? 18 : 16);
    EXPECT_TRUE(console_test::DosCalls(r, 0x40).empty());
    EXPECT_TRUE(console_test::DosCalls(r, 0x43, 0x01).empty());
    EXPECT_EQ(c.Read("ZO.INI/KEEP.ME"), std::vector<uint8_t>({1, 2, 3}));
  }
}

// The read opens with mode 0 and 23 bytes; the rewrite clears the
// attributes, opens with the chosen mode (42h with SHARE), writes 23 bytes
// and sets read-only.
TEST(ConfigFileTraffic, ReadThenRewriteWithTheChosenMode) {
  harness::TempFolder c;
  c.Write("ZO.INI", Record(0));
  vpc::Config config = FloppyMachine(c);
  config.shareAnswer = 0xFF;
  config.commandTail = " /LCD";
  const harness::Result r = harness::Run(config, Census);
  ASSERT_EQ(r.failure, "");
  const auto opens = console_test::DosCalls(r, 0x3D);
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0].in.al(), 0x00);
  EXPECT_EQ(opens[1].in.al(), 0x42);
  const auto reads = console_test::DosCalls(r, 0x3F);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].in.cx, 23);
  const auto writes = console_test::DosCalls(r, 0x40);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].in.cx, 23);
  EXPECT_EQ(writes[0].out.ax, 23);
  const auto sets = console_test::DosCalls(r, 0x43, 0x01);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].in.cx, 0x00);
  EXPECT_EQ(sets[1].in.cx, 0x01);
  // In this order: the search, the read, the rewrite.
  std::vector<uint16_t> order;
  for (const vpc::Entry &e : r.Calls(0x21)) {
    const uint8_t ah = e.in.ah();
    if (ah == 0x4E || (ah >= 0x3C && ah <= 0x40))
      order.push_back(ah);
    else if (e.in.ax == 0x4301)
      order.push_back(e.in.ax);
  }
  EXPECT_EQ(order, std::vector<uint16_t>({0x4E, 0x3D, 0x3F, 0x3E, 0x4301, 0x3D,
                                          0x40, 0x3E, 0x4301}));
}

}  // namespace
