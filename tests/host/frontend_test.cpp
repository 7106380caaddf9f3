// The front end's own rules: drive arguments, the geometry of a size,
// terminal key sequences, code page 437.
#include <gtest/gtest.h>

#include "disk/machine/machine.h"
#include "host/drive_argument.h"
#include "host/screen.h"
#include "host/terminal_keys.h"
#include "vpc/vpc.h"

namespace host {
namespace {

struct SpecCase {
  const char *text;
  const char *path;  // null: refused
  bool hasGeometry;
  vpc::Geometry geometry;
  bool readOnly;
};

class DriveArgumentTest : public ::testing::TestWithParam<SpecCase> {};

TEST_P(DriveArgumentTest, Parses) {
  const SpecCase &c = GetParam();
  DriveArgument spec;
  const std::string error = ParseDriveArgument(c.text, spec);
  if (!c.path) {
    EXPECT_FALSE(error.empty()) << c.text;
    return;
  }
  ASSERT_EQ(error, "") << c.text;
  EXPECT_EQ(spec.path, c.path);
  EXPECT_EQ(spec.hasGeometry, c.hasGeometry);
  if (c.hasGeometry) {
    EXPECT_EQ(spec.geometry.cylinders, c.geometry.cylinders);
    EXPECT_EQ(spec.geometry.heads, c.geometry.heads);
    EXPECT_EQ(spec.geometry.sectors, c.geometry.sectors);
  }
  EXPECT_EQ(spec.readOnly, c.readOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriveArgumentTest,
    ::testing::Values(
        SpecCase{"disk.img", "disk.img", false, {}, false},
        SpecCase{"disk.img:ro", "disk.img", false, {}, true},
        SpecCase{
            "disk.img:1024/16/63", "disk.img", true, {1024, 16, 63}, false},
        SpecCase{"/dev/sdb:1/256/1:ro", "/dev/sdb", true, {1, 256, 1}, true},
        // Colons that are not a geometry or the mark belong to the path.
        SpecCase{"a:b.img", "a:b.img", false, {}, false},
        SpecCase{"a:ro:20/16/63", "a:ro", true, {20, 16, 63}, false},
        SpecCase{"x.img:rw", "x.img:rw", false, {}, false},
        SpecCase{"x.img:1025/16/63", nullptr, false, {}, false},
        SpecCase{"x.img:20/257/63", nullptr, false, {}, false},
        SpecCase{"x.img:20/16/64", nullptr, false, {}, false},
        SpecCase{"x.img:20/0/63", nullptr, false, {}, false},
        SpecCase{"x.img:20//63", nullptr, false, {}, false},
        SpecCase{"x.img:20/16/63/1", nullptr, false, {}, false},
        SpecCase{"x.img:99999999/16/63", nullptr, false, {}, false},
        SpecCase{":20/16/63", nullptr, false, {}, false},
        SpecCase{"", nullptr, false, {}, false}));

struct SizeCase {
  uint64_t size;
  vpc::Geometry geometry;
};

class TranslationTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TranslationTest, HeadsBySizeAndAtMost1024Cylinders) {
  const vpc::Geometry g = TranslatedGeometry(GetParam().size);
  EXPECT_EQ(g.cylinders, GetParam().geometry.cylinders);
  EXPECT_EQ(g.heads, GetParam().geometry.heads);
  EXPECT_EQ(g.sectors, 63);
}

constexpr uint64_t MiB = 1024 * 1024;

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

struct KeyCase {
  const char *name;
  std::string bytes;
  std::vector<uint16_t> keys;  // 0: Ctrl-Break
};

class KeyDecodeTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecodeTest, GivesTheKeyWords) {
  std::vector<vpc::ScriptItem> items;
  const std::string &bytes = GetParam().bytes;
  EXPECT_EQ(DecodeKeys(bytes, true, items), bytes.size());
  std::vector<uint16_t> words;
  for (const vpc::ScriptItem &item : items)
    words.push_back(item.kind == vpc::ScriptItem::Kind::CtrlBreak ? 0
                                                                  : item.key);
  EXPECT_EQ(words, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyDecodeTest,
    ::testing::Values(
        KeyCase{"Letters", "nY0", {0x316E, 0x1559, 0x0B30}},
        KeyCase{"Enter", "\r\n", {0x1C0D, 0x1C0D}},
        KeyCase{"EscAlone", "\x1b", {0x011B}},
        KeyCase{"Backspace", "\x7f\x08", {0x0E08, 0x0E08}},
        KeyCase{"CtrlCIsCtrlBreak", "\x03", {0}},
        KeyCase{"CtrlA", "\x01", {0x1E01}},
        KeyCase{"XtermF1ToF4",
                "\x1bOP\x1bOQ\x1bOR\x1bOS",
                {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        KeyCase{"VtF3AndF10", "\x1b[13~\x1b[21~", {0x3D00, 0x4400}},
        KeyCase{"LinuxConsoleF3", "\x1b[[C", {0x3D00}},
        KeyCase{"ShiftF3IsNotF3", "\x1b[1;2R\x1b[13;2~", {0x5600, 0x5600}},
        KeyCase{"CtrlF5", "\x1b[15;5~", {0x6200}},
        KeyCase{"Arrows",
                "\x1b[A\x1b[B\x1bOC\x1b[1;5D",
                {0x4800, 0x5000, 0x4D00, 0x4B00}},
        KeyCase{"EditKeys",
                "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[H\x1b[4~",
                {0x5200, 0x5300, 0x4900, 0x5100, 0x4700, 0x4F00}},
        KeyCase{"UnknownSequenceDropped", "\x1b[99~y", {0x1579}},
        KeyCase{"Cp437Character", "\xc3\xa9", {0x0082}}),  // é
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyDecodeCutOffTest, KeepsTheSequenceForLater) {
  std::vector<vpc::ScriptItem> items;
  EXPECT_EQ(DecodeKeys("y\x1b[1", false, items), 1u);
  ASSERT_EQ(items.size(), 1u);
  items.clear();
  EXPECT_EQ(DecodeKeys("\x1b", false, items), 0u);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(DecodeKeys("\x1b[13~", false, items), 5u);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].key, 0x3D00);
}

// The UTF-8 text of one cell of a plain code page 437 screen.
std::string CellText(uint8_t c, const Screen &screen = Screen{}) {
  std::string text;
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
  for (int c = 0x01; c < 0xFF; ++c) {
    const std::string text = CellText(uint8_t(c));
    const auto *s = reinterpret_cast<const uint8_t *>(text.c_str());
    uint32_t cp = 0;
    if (s[0] < 0x80)
      cp = s[0];
    else if (s[0] < 0xE0)
      cp = uint32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
    else
      cp = uint32_t(s[0] & 0x0F) << 12 | uint32_t(s[1] & 0x3F) << 6 |
           (s[2] & 0x3F);
    if (c == 0x20) continue;
    EXPECT_EQ(Cp437Of(cp), c) << std::hex << c;
  }
}

// 80h, 81h, 8Ch and 9Ah on the first row of a booted machine.
Screen ScreenAfterGlyphLoad(uint16_t count, uint16_t firstCode, uint8_t block) {
  EXPECT_EQ(vpc::Boot(vpc::Config{}), "");
  if (count) {
    std::vector<uint8_t> table(size_t(count) * 16, 0x18);
    machine::VideoLoadUserFont(table.data(), count, firstCode, 16, block);
  }
  const uint8_t codes[] = {0x80, 0x81, 0x8C, 0x9A};
  for (int i = 0; i < 4; ++i) vpc::AddressSpace()[0xB8000 + i * 2] = codes[i];
  const Screen screen = ReadScreen();
  vpc::Shutdown();
  return screen;
}

TEST(HebrewLettersTest, ShownOnceTheProgramLoadedItsGlyphs) {
  EXPECT_EQ(RowText(ScreenAfterGlyphLoad(27, 0x80, 0), 0), "אבלת");
  EXPECT_EQ(RowText(ScreenAfterGlyphLoad(0, 0, 0), 0), "ÇüîÜ");
  // Glyphs in another block, or not covering the whole range, change nothing.
  EXPECT_EQ(RowText(ScreenAfterGlyphLoad(27, 0x80, 1), 0), "ÇüîÜ");
  EXPECT_EQ(RowText(ScreenAfterGlyphLoad(26, 0x80, 0), 0), "ÇüîÜ");
}

}  // namespace
}  // namespace host
