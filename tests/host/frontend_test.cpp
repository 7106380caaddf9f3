// The front end's own rules: drive arguments, the geometry of a size,
// terminal keys and colours, the pass's progress, code page 437.
#include <curses.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "disk/machine/machine.h"
#include "host/common/drive_argument.h"
#include "host/common/errors.h"
#include "host/common/progress.h"
#include "host/common/screen.h"
#include "host/common/terminal_keys.h"
#include "host/common/terminal_style.h"
#include "host/drvclone/drive_line.h"
#include "host/drvclone/options.h"
#include "vpc/vpc.h"

namespace host {
namespace {

// Each program's exit statuses as --help shows them: within 79 columns,
// the meaning wrapped below its start, every word kept in order.
template <size_t N>
void ExpectStatusTable(const ExitStatusMeaning (&table)[N]) {
  for (const ExitStatusMeaning &m : table) {
    // The text is walked by its newlines, so only what a newline ends is counted. Should the last
    // line lack one, its words would be missing from the joined text and the comparison with the
    // meaning would fail.
    const std::string text = ExitStatusLine(m);
    std::string joined;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string line = text.substr(start, end - start);
      EXPECT_LE(line.size(), 79u) << line;
      // The first nine columns hold the status, or the indent of a wrapped line, and are cut off
      // unchecked. One space between the pieces restores the meaning, so a meaning with a double
      // space at a wrap would not match. A line shorter than nine characters makes substr throw.
      joined += (joined.empty() ? "" : " ") + line.substr(9);
    }
    EXPECT_EQ(joined, m.meaning);
    // The status starts in column 2, after two characters of indent. Only as many characters as
    // the number has are compared, so what follows the number is left open here.
    EXPECT_EQ(text.substr(2, std::to_string(m.status).size()),
              std::to_string(m.status));
  }
}

// The array length is deduced from each table, so the two may differ in size and a new row is
// checked without touching the test.
TEST(ExitStatusTest, BothTablesFitTheHelpText) {
  ExpectStatusTable(DrvcloneExitStatuses);
  ExpectStatusTable(FlpimageExitStatuses);
}

struct DriveArgumentCase {
  const char *text;
  const char *path;  // null: refused
  // Says whether a geometry was written in the text. When false, the geometry field of the case is
  // just a filler and is not compared.
  bool hasGeometry;
  vpc::Geometry geometry;
  bool readOnly;
};

class DriveArgumentTest : public ::testing::TestWithParam<DriveArgumentCase> {};

TEST_P(DriveArgumentTest, Parses) {
  const DriveArgumentCase &c = GetParam();
  DriveArgument argument;
  const std::string error = ParseDriveArgument(c.text, argument);
  // A refused case ends here, and it has to: its path is null, and comparing a std::string with a
  // null pointer below would be undefined. What a refusal leaves in the argument is not checked.
  if (!c.path) {
    EXPECT_FALSE(error.empty()) << c.text;
    return;
  }
  ASSERT_EQ(error, "") << c.text;
  EXPECT_EQ(argument.path, c.path);
  EXPECT_EQ(argument.hasGeometry, c.hasGeometry);
  if (c.hasGeometry) {
    EXPECT_EQ(argument.geometry.cylinders, c.geometry.cylinders);
    EXPECT_EQ(argument.geometry.heads, c.geometry.heads);
    EXPECT_EQ(argument.geometry.sectors, c.geometry.sectors);
  }
  EXPECT_EQ(argument.readOnly, c.readOnly);
}

// The rows pin the limits from both sides: 1024 cylinders, 256 heads and 63 sectors pass, while
// 1025, 257, 64 and a zero are refused. A tail that looks like a geometry but is malformed, such
// as 20//63 or 20/16/63/1, is an error and does not fall back to being part of the path, whereas
// b.img and rw do.
INSTANTIATE_TEST_SUITE_P(
    Table, DriveArgumentTest,
    ::testing::Values(
        DriveArgumentCase{"disk.img", "disk.img", false, {}, false},
        DriveArgumentCase{"disk.img:ro", "disk.img", false, {}, true},
        DriveArgumentCase{
            "disk.img:1024/16/63", "disk.img", true, {1024, 16, 63}, false},
        DriveArgumentCase{
            "/dev/sdb:1/256/1:ro", "/dev/sdb", true, {1, 256, 1}, true},
        // Colons that are not a geometry or the mark belong to the path.
        DriveArgumentCase{"a:b.img", "a:b.img", false, {}, false},
        // The mark before the geometry is out of order, not a path "a:ro".
        DriveArgumentCase{"a:ro:20/16/63", nullptr, false, {}, false},
        DriveArgumentCase{"a:ro:20/16/63:ro", nullptr, false, {}, false},
        DriveArgumentCase{"x.img:rw", "x.img:rw", false, {}, false},
        DriveArgumentCase{"x.img:1025/16/63", nullptr, false, {}, false},
        DriveArgumentCase{"x.img:20/257/63", nullptr, false, {}, false},
        DriveArgumentCase{"x.img:20/16/64", nullptr, false, {}, false},
        DriveArgumentCase{"x.img:20/0/63", nullptr, false, {}, false},
        DriveArgumentCase{"x.img:20//63", nullptr, false, {}, false},
        DriveArgumentCase{"x.img:20/16/63/1", nullptr, false, {}, false},
        DriveArgumentCase{"x.img:99999999/16/63", nullptr, false, {}, false},
        DriveArgumentCase{":20/16/63", nullptr, false, {}, false},
        // The mark alone leaves no path, as for a floppy.
        DriveArgumentCase{":ro", nullptr, false, {}, false},
        DriveArgumentCase{"", nullptr, false, {}, false}));

TEST(DriveArgumentTest, SuffixesOutOfOrderAreRefusedWithTheOrder) {
  DriveArgument argument;
  // The whole message is compared, where the table above asks only that there is one. It repeats
  // the argument as typed and shows the right order, so a change of wording has to be made here
  // too.
  EXPECT_EQ(ParseDriveArgument("n.img:ro:20/16/63", argument),
            "n.img:ro:20/16/63: ro comes last; write PATH:C/H/S:ro");
}

struct SizeCase {
  uint64_t size;
  // Only cylinders and heads are taken from here; the test expects 63 sectors whatever the case
  // says.
  vpc::Geometry geometry;
};

class TranslationTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TranslationTest, HeadsBySizeAndAtMost1024Cylinders) {
  // The translation gets nothing but the size in bytes, so the expected geometry follows from that
  // number alone: heads are chosen first, then whole cylinders are counted and the rest of the
  // disk is dropped.
  const vpc::Geometry g = TranslatedGeometry(GetParam().size);
  EXPECT_EQ(g.cylinders, GetParam().geometry.cylinders);
  EXPECT_EQ(g.heads, GetParam().geometry.heads);
  EXPECT_EQ(g.sectors, 63);
}

constexpr uint64_t MiB = 1024 * 1024;

// The sizes sit on the steps where the heads change. 504 MiB is exactly 1024 * 16 * 63 * 512
// bytes; one byte more no longer fits 16 heads, and with 32 heads a cylinder has 1032192 bytes,
// which gives 512 cylinders. The last step goes to 255 heads, not 256: 4032 MiB + 512 divided by
// 8225280 gives 514. The 500 GB disk would have 60801 such cylinders and is capped at 1024.
INSTANTIATE_TEST_SUITE_P(
    Table, TranslationTest,
    ::testing::Values(
        SizeCase{16 * 63 * 512 - 1, {0, 16, 63}},  // less than a cylinder
        SizeCase{16 * 63 * 512, {1, 16, 63}}, SizeCase{10 * MiB, {20, 16, 63}},
        SizeCase{504 * MiB, {1024, 16, 63}},
        SizeCase{504 * MiB + 1, {512, 32, 63}},
        SizeCase{1008 * MiB, {1024, 32, 63}},
        SizeCase{2016 * MiB, {1024, 64, 63}},
        SizeCase{4032 * MiB, {1024, 128, 63}},
        SizeCase{4032 * MiB + 512, {514, 255, 63}},
        SizeCase{500'107'862'016ull, {1024, 255, 63}}));  // a 500 GB disk

// Keys as curses gives them: key codes by their terminfo names, and
// characters.
struct KeyCase {
  // Becomes part of the test's name through the lambda of the table, so it must be unique there
  // and made of letters and digits only.
  const char *name;
  TerminalInput input;
  int key;  // -1: none for the program; -2: Ctrl-Break
};

class TerminalKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeyTest, GivesTheKeyWord) {
  vpc::ScriptItem item;
  const bool given = KeyOfInput(GetParam().input, item);
  // Folds three outcomes into one number so that the table needs a single column. The key is read
  // only when an item was given and is not Ctrl-Break; the expected key words are not negative, so
  // they cannot be mistaken for -1 or -2.
  const int key = !given                                          ? -1
                  : item.kind == vpc::ScriptItem::Kind::CtrlBreak ? -2
                                                                  : item.key;
  EXPECT_EQ(key, GetParam().key);
}

// The flag tells a curses key code from a character. It is needed because the numbers overlap:
// KEY_F(1) is 0x109, which is also the character U+0109.
TerminalInput Code(int code) {
  return {true, uint32_t(code)};
}
TerminalInput Char(uint32_t c) {
  return {false, c};
}

// A key word has the scan code in the high byte and the character in the low one: n is 31h and
// 6Eh, and keys without a character, such as F1, have 0 there. Function keys come in groups of
// twelve: KEY_F(15) is 12 + 3, Shift-F3, KEY_F(29) is 24 + 5, Ctrl-F5, and KEY_F(49) is 48 + 1,
// Alt-F1. KEY_F(23), Shift-F11, gives no key at all.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalKeyTest,
    ::testing::Values(
        KeyCase{"Letter", Char('n'), 0x316E},
        KeyCase{"Capital", Char('Y'), 0x1559},
        KeyCase{"Digit", Char('0'), 0x0B30},
        KeyCase{"Return", Char('\r'), 0x1C0D},
        KeyCase{"KeypadEnter", Code(KEY_ENTER), 0x1C0D},
        KeyCase{"Esc", Char(0x1B), 0x011B},
        KeyCase{"DeleteCharacter", Char(0x7F), 0x0E08},
        KeyCase{"BackspaceKey", Code(KEY_BACKSPACE), 0x0E08},
        KeyCase{"CtrlCIsCtrlBreak", Char(0x03), -2},
        KeyCase{"CtrlA", Char(0x01), 0x1E01},
        KeyCase{"F1", Code(KEY_F(1)), 0x3B00},
        KeyCase{"F3", Code(KEY_F(3)), 0x3D00},
        KeyCase{"F10", Code(KEY_F(10)), 0x4400},
        KeyCase{"F12", Code(KEY_F(12)), 0x8600},
        // F13 up are the shifted F1 (xterm's numbering): Shift-F3 is no F3.
        KeyCase{"ShiftF3", Code(KEY_F(15)), 0x5600},
        KeyCase{"CtrlF5", Code(KEY_F(29)), 0x6200},
        KeyCase{"AltF1", Code(KEY_F(49)), 0x6800},
        KeyCase{"ShiftF11", Code(KEY_F(23)), -1},
        KeyCase{"Up", Code(KEY_UP), 0x4800},
        KeyCase{"Left", Code(KEY_LEFT), 0x4B00},
        KeyCase{"Home", Code(KEY_HOME), 0x4700},
        KeyCase{"PageDown", Code(KEY_NPAGE), 0x5100},
        KeyCase{"DelKey", Code(KEY_DC), 0x5300},
        KeyCase{"MouseIsTheCallers", Code(KEY_MOUSE), -1},
        KeyCase{"Cp437Character", Char(0xE9), 0x0082},  // é
        KeyCase{"NotInCp437", Char(0x4E2D), -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TerminalKeyTest, AltWithALetterIsNoEsc) {
  vpc::ScriptItem item;
  // An Alt key word has the letter's scan code and a zero character byte, and the letter's case
  // makes no difference.
  ASSERT_TRUE(AltKeyOfInput(Char('x'), item));
  EXPECT_EQ(item.key, 0x2D00);  // Alt-X
  ASSERT_TRUE(AltKeyOfInput(Char('Q'), item));
  EXPECT_EQ(item.key, 0x1000);  // Alt-Q
  // Digits, the bracket and key codes are turned down, which leaves them to be handled as ordinary
  // input. The bracket matters because terminals begin many escape sequences with Esc and [.
  EXPECT_FALSE(AltKeyOfInput(Char('1'), item));
  EXPECT_FALSE(AltKeyOfInput(Char('['), item));
  EXPECT_FALSE(AltKeyOfInput(Code(KEY_F(3)), item));
}

// Text attributes on the three kinds of terminal.
struct StyleCase {
  const char *name;
  uint8_t attribute;
  Palette palette;
  bool monochromeMode;
  // The full expected style. Members a row leaves out keep the defaults of CellStyle and are
  // compared as well, so a stray attribute fails the case.
  CellStyle style;
};

class TerminalStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(TerminalStyleTest, MapsTheAttribute) {
  const StyleCase &c = GetParam();
  const CellStyle s = StyleOf(c.attribute, c.palette, c.monochromeMode);
  EXPECT_EQ(s.foreground, c.style.foreground);
  EXPECT_EQ(s.background, c.style.background);
  EXPECT_EQ(s.bold, c.style.bold);
  EXPECT_EQ(s.underline, c.style.underline);
  EXPECT_EQ(s.reverse, c.style.reverse);
  EXPECT_EQ(s.blink, c.style.blink);
  EXPECT_EQ(s.invisible, c.style.invisible);
}

// The low four bits of an attribute are the foreground, the next three the background, bit 7 is
// blink. The PC and curses number red and blue the other way round: 43h is PC colour 3 on 4, which
// becomes COLOR_CYAN (6) on COLOR_RED (1). With eight colours the bright bit turns into bold. In
// monochrome mode the attribute is read as underline, reverse or invisible, even when the terminal
// itself offers sixteen colours.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalStyleTest,
    ::testing::Values(
        // Yellow (bright brown) on blue: curses yellow 3 + 8 on blue 4.
        StyleCase{"BannerSixteen",
                  0x1E,
                  Palette::Sixteen,
                  false,
                  {.foreground = 11, .background = COLOR_BLUE}},
        StyleCase{"BannerEight",
                  0x1E,
                  Palette::EightWithBold,
                  false,
                  {.foreground = COLOR_YELLOW,
                   .background = COLOR_BLUE,
                   .bold = true}},
        StyleCase{"CyanOnRed",
                  0x43,
                  Palette::Sixteen,
                  false,
                  {.foreground = COLOR_CYAN, .background = COLOR_RED}},
        StyleCase{"Blink",
                  0x87,
                  Palette::Sixteen,
                  false,
                  {.foreground = COLOR_WHITE,
                   .background = COLOR_BLACK,
                   .blink = true}},
        StyleCase{"MonoTerminalBright",
                  0x0F,
                  Palette::Monochrome,
                  false,
                  {.bold = true}},
        StyleCase{"ModeSevenUnderline",
                  0x01,
                  Palette::Sixteen,
                  true,
                  {.underline = true}},
        StyleCase{"ModeSevenReverse",
                  0x70,
                  Palette::Sixteen,
                  true,
                  {.reverse = true}},
        StyleCase{"ModeSevenNothing",
                  0x00,
                  Palette::Sixteen,
                  true,
                  {.invisible = true}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PaletteTest, ByTheColoursOffered) {
  // More than sixteen colours bring no palette of their own: 256 is treated like 16.
  EXPECT_EQ(PaletteOf(256), Palette::Sixteen);
  EXPECT_EQ(PaletteOf(16), Palette::Sixteen);
  EXPECT_EQ(PaletteOf(8), Palette::EightWithBold);
  EXPECT_EQ(PaletteOf(0), Palette::Monochrome);
}

// The pass's progress from the sector it has reached.
TEST(ProgressTest, SectorsDoneInPassOrder) {
  // Drive, first and last cylinder, heads, sectors per track. The last cylinder belongs to the
  // range, so 100 to 199 makes 100 cylinders of 1008 sectors, 100800 in all.
  const progress::Range r{0x80, 100, 199, 16, 63};
  EXPECT_EQ(progress::Sectors(r), 100u * 16 * 63);
  // Sectors count from 1 and the one reached is counted as done. Head 1, sector 1 is therefore 63
  // + 1 = 64, and cylinder 101, sector 63 is 1008 + 63 = 1071.
  EXPECT_EQ(progress::SectorsDone(r, 100, 0, 1), 1u);
  EXPECT_EQ(progress::SectorsDone(r, 100, 1, 1), 64u);
  EXPECT_EQ(progress::SectorsDone(r, 101, 0, 63), 16u * 63 + 63);
  EXPECT_EQ(progress::SectorsDone(r, 199, 15, 63), progress::Sectors(r));
  // Outside the range (the census's reads before the pass): nothing done.
  EXPECT_EQ(progress::SectorsDone(r, 99, 0, 1), 0u);
  EXPECT_EQ(progress::SectorsDone(r, 200, 0, 1), 0u);
  // Cylinder 150 is inside the range, but heads run from 0 to 15, so head 16 is outside as well.
  EXPECT_EQ(progress::SectorsDone(r, 150, 16, 1), 0u);
  // A last cylinder before the first is an empty range and must give zero, not the huge number an
  // unsigned subtraction would wrap to.
  const progress::Range backwards{0x80, 5, 4, 16, 63};
  EXPECT_EQ(progress::Sectors(backwards), 0u);
}

TEST(ProgressTest, TextOfShareRateAndTimeLeft) {
  // The rate is in bytes a second while the other two arguments are sectors of 512 bytes, so 2048
  // sectors make 1 MiB.
  constexpr double MiBps = 1024.0 * 1024.0;
  // A total of zero gives no text at all, which also keeps the share from being divided by zero.
  EXPECT_EQ(progress::Text(0, 0, 0), "");
  EXPECT_EQ(progress::Text(1, 3, 0), "33%");  // no rate yet
  // 2048 sectors left at 1 MiB/s: one second.
  EXPECT_EQ(progress::Text(2048, 4096, MiBps), "50% 1.0 MiB/s 0:01 left");
  // 256000 sectors are 125 MiB, and at 2.5 MiB/s that takes 50 seconds. The next case has 3725 MiB
  // at 1 MiB/s: 3725 seconds, from which on the time is written with hours, 1:02:05.
  EXPECT_EQ(progress::Text(0, 2048 * 125, 2.5 * MiBps),
            "0% 2.5 MiB/s 0:50 left");
  EXPECT_EQ(progress::Text(0, uint64_t(2048) * 3725, MiBps),
            "0% 1.0 MiB/s 1:02:05 left");
  EXPECT_EQ(progress::Text(4096, 4096, 30 * MiBps),
            "100% 30.0 MiB/s 0:00 left");
}

// The drive line: both drives, and the progress kept whole within 80
// columns however long the paths.
TEST(DriveLineTest, DrivesGiveWayToTheProgress) {
  std::vector<HostDrive> drives(2);
  for (int i = 0; i < 2; ++i) {
    drives[i].number = uint8_t(0x80 + i);
    // 20 * 16 * 63 * 512 is 10321920 bytes, shown as 10.3MB: the line counts in millions of bytes,
    // not in MiB. The numbers 80h and 81h appear as 0 and 1.
    drives[i].store = store::MakeMemoryStore(20 * 16 * 63 * 512);
    drives[i].geometry = {20, 16, 63};
  }
  drives[0].argument.path = "a.img";
  drives[1].argument.path = "b.img";
  EXPECT_EQ(DriveLine(drives, ""),
            "0:img a.img 10.3MB 20/16/63 | 1:img b.img 10.3MB 20/16/63");
  // The geometry goes before the names: which file is which stays shown.
  drives[1].argument.readOnly = true;
  // With both geometries this line would take 91 columns; dropping them, nine columns each with
  // the space, brings it to 73. The ro mark stays, as do the names.
  EXPECT_EQ(DriveLine(drives, "44% 168.2 MiB/s 1:02:05 left"),
            "0:img a.img 10.3MB | 1:img b.img 10.3MB ro | 44% 168.2 MiB/s "
            "1:02:05 left");
  drives[0].argument.path = "/very/long/path/to/the/images/of/the/source.img";
  drives[1].argument.path = "/very/long/path/to/the/images/of/the/target.img";
  const std::string progress = "44% 168.2 MiB/s 1:02:05 left";
  // The empty progress checks the width of the drives alone. With a text, the end of the line must
  // equal it, so it is the paths that get shortened and never the progress.
  for (const std::string &p : {std::string(), progress}) {
    const std::string line = DriveLine(drives, p);
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(line.substr(line.size() - p.size()), p) << line;
  }
  // Without drives a hint takes their place, and the progress is still appended after the bar.
  EXPECT_EQ(DriveLine({}, "5%"), "no hard drives (give --hd0 and --hd1) | 5%");
}

// The command line: GNU conventions through getopt_long.
struct OptionsCase {
  const char *name;
  std::vector<std::string> args;
  const char *error;  // how the error begins; empty: parsed
  // The members from here on have defaults, so a case that expects an error stops after its
  // message, and a parsed case lists just what it changes up to the last member it needs.
  const char *hd0 = "", *keys = "", *screen = "";
  bool help = false, version = false;
  IdeChannel ide = IdeChannel::Present;
};

class OptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsTest, Parses) {
  const OptionsCase &c = GetParam();
  // The first entry stands for the program name, which getopt skips.
  std::vector<std::string> args = {"drvclone"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::vector<char *> argv;
  // The pointers lead into the strings of args, which must not grow or change from here on. The
  // null at the end is what argv has by convention and is not counted in the argument count.
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Options o;
  // Many cases may run in one process, while getopt_long keeps its position in global variables.
  // Parsing has to start afresh on each call, or a case would depend on the one before it.
  const std::string error = ParseOptions(int(args.size()), argv.data(), o);
  // The expected text is only a prefix, so a row such as BadKeys can pin the option's name and
  // leave the rest of the message open. After an error the options are not looked at.
  if (*c.error) {
    EXPECT_EQ(error.substr(0, std::strlen(c.error)), c.error) << error;
    return;
  }
  ASSERT_EQ(error, "");
  EXPECT_EQ(o.drive[0].path, c.hd0);
  EXPECT_EQ(o.keys, c.keys);
  EXPECT_EQ(o.screenFile, c.screen);
  EXPECT_EQ(o.help, c.help);
  EXPECT_EQ(o.version, c.version);
  EXPECT_EQ(o.ide, c.ide);
}

// Both spellings of a value, separate and joined, count as the same option, which is why the Twice
// and IdeTwice rows mix them. A shortened name works while just one option starts with it: --ke is
// enough for --keys, but --hd could be --hd0 or --hd1 and is refused. The values of --ide are
// matched with their case, so Absent is no value.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionsTest,
    ::testing::Values(
        OptionsCase{"Separate",
                    {"--hd0", "a.img", "--keys", "n0", "--screen", "s.txt"},
                    "",
                    "a.img",
                    "n0",
                    "s.txt",
                    false,
                    false},
        OptionsCase{"Joined",
                    {"--hd0=a.img", "--keys=n0", "--screen=s.txt"},
                    "",
                    "a.img",
                    "n0",
                    "s.txt",
                    false,
                    false},
        // A value may start with a dash; an option cut short names it.
        OptionsCase{"DashValueAndShortName",
                    {"--ke", "-y", "--screen", "s.txt"},
                    "",
                    "",
                    "-y",
                    "s.txt",
                    false,
                    false},
        OptionsCase{"ShortHelp", {"-h"}, "", "", "", "", true, false},
        OptionsCase{"Version", {"--version"}, "", "", "", "", false, true},
        OptionsCase{"HelpSkipsTheChecks",
                    {"--demo", "--hd0", "a.img", "--help"},
                    "",
                    "a.img",
                    "",
                    "",
                    true,
                    false},
        OptionsCase{"Twice", {"--keys", "a", "--keys=b"}, "--keys given twice"},
        OptionsCase{"NoValue", {"--keys"}, "--keys needs a value"},
        OptionsCase{"EmptyScreen", {"--screen="}, "--screen needs a value"},
        OptionsCase{"FlagWithValue", {"--help=1"}, "--help takes no value"},
        OptionsCase{"Ambiguous", {"--hd=a.img"}, "--hd=a.img is ambiguous"},
        OptionsCase{"Unknown", {"--bogus"}, "unknown option --bogus"},
        OptionsCase{"UnknownShort", {"-q"}, "unknown option -q"},
        OptionsCase{"Argument",
                    {"--hd0", "a.img", "b.img"},
                    "unexpected argument b.img (drvclone takes options only)"},
        OptionsCase{"BadKeys", {"--keys", "{Nope}"}, "--keys: "},
        OptionsCase{"IdeAbsent",
                    {"--ide", "absent"},
                    "",
                    "",
                    "",
                    "",
                    false,
                    false,
                    IdeChannel::Absent},
        OptionsCase{"IdeStuckJoined",
                    {"--ide=stuck", "--hd0=a.img"},
                    "",
                    "a.img",
                    "",
                    "",
                    false,
                    false,
                    IdeChannel::Stuck},
        OptionsCase{"IdePresent",
                    {"--ide", "present"},
                    "",
                    "",
                    "",
                    "",
                    false,
                    false,
                    IdeChannel::Present},
        OptionsCase{"IdeTwice",
                    {"--ide", "absent", "--ide=stuck"},
                    "--ide given twice"},
        OptionsCase{"BadIde",
                    {"--ide", "Absent"},
                    "--ide: Absent is none of present, absent, stuck"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ErrorMessageTest, AWriteRefusedOfAReadOnlyMediumNamesTheFix) {
  // These three errors say that writing is not permitted, and opening read-only may get round
  // that. For the errors of the second loop the hint would mislead: a missing file stays missing
  // with :ro.
  for (int e : {EACCES, EROFS, EPERM})
    EXPECT_NE(message::CannotOpenForWriting("a.img", ErrorOf(e))
                  .find("add :ro to use it read-only"),
              std::string::npos)
        << e;
  for (int e : {ENOENT, EIO, EBUSY})
    EXPECT_EQ(message::CannotOpenForWriting("a.img", ErrorOf(e)).find(":ro"),
              std::string::npos)
        << e;
  EXPECT_EQ(message::CannotOpen("a.img", ErrorOf(ENOENT)),
            "cannot open a.img: No such file or directory");
}

// The UTF-8 text of one cell of a plain code page 437 screen.
std::string CellText(uint8_t c, const Screen &screen = Screen{}) {
  std::string text;
  // The cell is encoded through the screen it belongs to, since the same code can be a Hebrew
  // letter on one screen and a code page 437 character on another.
  AppendCell(text, screen, c);
  return text;
}

TEST(Cp437Test, BoxDrawingAndControlGlyphsRoundTrip) {
  EXPECT_EQ(CellText(0xC9), "╔");
  EXPECT_EQ(CellText(0xCD), "═");
  EXPECT_EQ(CellText(0xB3), "│");
  EXPECT_EQ(CellText(0xDB), "█");
  EXPECT_EQ(CellText(0x1B), "←");
  EXPECT_EQ(CellText(0x00), " ");
  // Every code from 1 to FEh is turned into UTF-8, decoded by hand and mapped back. Code 0 is left
  // out because it is drawn as a space, like 20h, and so cannot come back as itself.
  for (int c = 0x01; c < 0xFF; ++c) {
    const std::string text = CellText(uint8_t(c));
    const auto *s = reinterpret_cast<const uint8_t *>(text.c_str());
    uint32_t cp = 0;
    // Decodes one UTF-8 sequence of one to three bytes, told apart by the first byte; no character
    // of this code page needs four. For C9h the bytes E2 95 94 give 2000h + 540h + 14h = 2554h,
    // the double corner.
    if (s[0] < 0x80)
      cp = s[0];
    else if (s[0] < 0xE0)
      cp = uint32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
    else
      cp = uint32_t(s[0] & 0x0F) << 12 | uint32_t(s[1] & 0x3F) << 6 |
           (s[2] & 0x3F);
    // The space has two codes, 0 and 20h, so its way back is not tested.
    if (c == 0x20) continue;
    EXPECT_EQ(Cp437Of(cp), c) << std::hex << c;
  }
}

// 80h, 81h, 8Ch and 9Ah on the first row of a booted machine.
Screen ScreenAfterGlyphLoad(uint16_t count, uint16_t firstCode, uint8_t block) {
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns a Screen. Each call boots a machine of its own, so glyphs loaded by one
  // call do not reach the next.
  EXPECT_EQ(vpc::Boot(vpc::Config{}), "");
  // A count of zero loads nothing and leaves the machine's own font in place.
  if (count) {
    // Sixteen rows of one byte for each glyph, all with the same pattern: the tests look at which
    // codes were loaded, not at the shapes.
    std::vector<uint8_t> table(size_t(count) * 16, 0x18);
    machine::VideoLoadUserFont(table.data(), count, firstCode, 16, block);
  }
  const uint8_t codes[] = {0x80, 0x81, 0x8C, 0x9A};
  // Text memory holds a character and its attribute in turn, hence the step of two; the attributes
  // stay as the boot left them.
  for (int i = 0; i < 4; ++i) vpc::AddressSpace()[0xB8000 + i * 2] = codes[i];
  // The screen has to be read before the machine is shut down; the returned copy is what outlives
  // it.
  const Screen screen = ReadScreen();
  vpc::Shutdown();
  return screen;
}

TEST(HebrewLettersTest, ShownOnceTheProgramLoadedItsGlyphs) {
  // 27 glyphs from 80h on reach exactly to 9Ah. The four codes are the first two letters, the
  // thirteenth and the last, so both ends of the range are covered.
  EXPECT_EQ(RowText(ScreenAfterGlyphLoad(27, 0x80, 0), 0), "אבלת");
  EXPECT_EQ(RowText(ScreenAfterGlyphLoad(0, 0, 0), 0), "ÇüîÜ");
  // Glyphs in another block, or not covering the whole range, change nothing.
  EXPECT_EQ(RowText(ScreenAfterGlyphLoad(27, 0x80, 1), 0), "ÇüîÜ");
  // 26 glyphs end at 99h. Then 80h, 81h and 8Ch go back to code page 437 too, although their
  // glyphs were loaded: the letters are shown all together or not at all.
  EXPECT_EQ(RowText(ScreenAfterGlyphLoad(26, 0x80, 0), 0), "ÇüîÜ");
}

}  // namespace
}  // namespace host
