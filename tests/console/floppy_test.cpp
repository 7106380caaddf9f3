// The floppy variant of the console services (flpimage's), through the
// test program in floppy_main.cpp and entries of its own: the Hebrew glyph
// set, the run-time error message, no window stack, the floppy beep and the
// census's code page 862 version line.
#include <gtest/gtest.h>

#include <set>

#include "console/hebrew_glyphs.h"
#include "tests/console/console_scenario.h"

namespace console_test {
namespace {

using console::HebrewGlyphs16;
using console::HebrewGlyphs18;

// Sixteen bytes per letter, letter 0 being code 80h. The pattern of the next letter also serves as
// the end of this one.
const uint8_t *Pattern16(int letter) {
  return HebrewGlyphs16.bytes + letter * 16;
}

// One byte is one row, top row first, with the highest bit at the left: 0x63 is two strokes with a
// gap of three pixels between them.
TEST(HebrewGlyphs, AlefAndBetAreAsDrawn) {
  const std::vector<uint8_t> alef = {0x00, 0x00, 0x63, 0x63, 0x63, 0x33,
                                     0x1B, 0x6C, 0x66, 0x63, 0x63, 0x63,
                                     0x00, 0x00, 0x00, 0x00};
  const std::vector<uint8_t> bet = {0x00, 0x00, 0x7C, 0x06, 0x06, 0x06,
                                    0x06, 0x06, 0x06, 0x06, 0x04, 0x7F,
                                    0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(Pattern16(0), Pattern16(1)), alef);
  EXPECT_EQ(std::vector<uint8_t>(Pattern16(1), Pattern16(2)), bet);
}

// Bodies in rows 2 to 11; lamed (8Ch) rises from row 0; final kaf (8Ah),
// final nun (8Fh), final pe (93h), final tsadi (95h) and qof (97h) reach
// row 13; rows 14 and 15 are blank.
TEST(HebrewGlyphs, LettersStandWhereTheCellsPlaceThem) {
  const std::set<int> descenders = {0x8A, 0x8F, 0x93, 0x95, 0x97};
  // Holds whole patterns, so two codes sharing one drawing would leave fewer than 27 entries.
  std::set<std::vector<uint8_t>> distinct;
  for (int code = 0x80; code <= 0x9A; ++code) {
    SCOPED_TRACE(testing::Message() << std::hex << code);
    const uint8_t *p = Pattern16(code - 0x80);
    const bool lamed = code == 0x8C, descends = descenders.count(code) > 0;
    EXPECT_EQ(p[0] != 0, lamed);
    EXPECT_EQ(p[1] != 0, lamed);
    // Rows 12 and 13 are both inked for a descender and both blank for the other letters, so a
    // descender that stops at row 12 fails as well.
    EXPECT_EQ(p[12] != 0, descends);
    EXPECT_EQ(p[13] != 0, descends);
    EXPECT_EQ(p[14], 0);
    EXPECT_EQ(p[15], 0);
    EXPECT_NE(p[2], 0);  // every body starts on row 2
    distinct.insert(std::vector<uint8_t>(p, p + 16));
  }
  EXPECT_EQ(distinct.size(), 27u);
}

// The other sixteen rows must equal the 16-row table byte for byte, so a change to a letter has to
// be made in both. The strides differ: letter 1 starts at byte 18 here and at byte 16 there.
TEST(HebrewGlyphs, EighteenRowTableHasTwoBlankRowsOnTop) {
  for (int letter = 0; letter < 27; ++letter) {
    const uint8_t *p18 = HebrewGlyphs18.bytes + letter * 18;
    EXPECT_EQ(p18[0], 0);
    EXPECT_EQ(p18[1], 0);
    EXPECT_EQ(std::vector<uint8_t>(p18 + 2, p18 + 18),
              std::vector<uint8_t>(Pattern16(letter), Pattern16(letter) + 16))
        << letter;
  }
}

bool LcdParam;

void LoadGlyphs() {
  StartConsole();
  // Set after start-up, so that the load sees the value under test.
  console::LcdDisplay = LcdParam;
  console::LoadHebrewGlyphs();
  // Skips the exit chain, which keeps its screen calls out of the recorded ones counted below.
  machine::DosExit(0);
}

struct GlyphCase {
  const char *name;
  vpc::DisplayClass display;
  // The video mode and the last row's number counted from 0: 24 stands for 25 rows, 49 for 50.
  uint8_t mode, rowsMinusOne;
  bool lcd;
  uint8_t bytesPerGlyph;  // 0: nothing loaded
};

class LoadHebrewGlyphs : public testing::TestWithParam<GlyphCase> {};

// A refused case must leave no trace, neither a glyph load nor a cursor call. An accepted one
// makes a single load of 27 glyphs from code 80h on.
TEST_P(LoadHebrewGlyphs, OnlyOnEgaOrVgaInTwentyFiveRowColourText) {
  const GlyphCase &c = GetParam();
  vpc::Config config;
  config.video.display = c.display;
  config.video.mode = c.mode;
  config.video.rowsMinusOne = c.rowsMinusOne;
  LcdParam = c.lcd;
  const harness::Result r = harness::Run(config, LoadGlyphs);
  ASSERT_EQ(r.failure, "");
  const auto shapes = r.Calls(0x10, 0x01);
  if (c.bytesPerGlyph == 0) {
    EXPECT_TRUE(r.glyphs.empty());
    EXPECT_TRUE(shapes.empty());  // the cursor is not touched either
    return;
  }
  // Stops here when nothing was loaded, as g below refers to the first entry.
  ASSERT_EQ(r.glyphs.size(), 1u);
  const vpc::GlyphLoad &g = r.glyphs[0];
  EXPECT_EQ(g.count, 27);
  EXPECT_EQ(g.firstCode, 0x80);
  EXPECT_EQ(g.block, 0);
  EXPECT_EQ(g.bytesPerGlyph, c.bytesPerGlyph);
  const uint8_t *table = c.lcd ? HebrewGlyphs18.bytes : HebrewGlyphs16.bytes;
  // 432 bytes for the 16-row table, 486 for the 18-row one.
  EXPECT_EQ(g.patterns,
            std::vector<uint8_t>(table, table + 27 * c.bytesPerGlyph));
  const auto loads = r.Calls(0x10, 0x11);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].in.ax, 0x1100);
  EXPECT_EQ(loads[0].in.cx, 27);
  EXPECT_EQ(loads[0].in.dx, 0x80);
  // BH is the glyph height and BL the font block, 0: 16 rows give 0x1000.
  EXPECT_EQ(loads[0].in.bx, c.bytesPerGlyph << 8);
  ASSERT_EQ(shapes.size(), 1u);  // then the cursor off
  EXPECT_EQ(shapes[0].in.cx, 0x0F00);
}

// The refused VGA cases each break one condition, the row count or the mode. Cga and Mcga have the
// right mode and rows and fail on the adapter alone.
INSTANTIATE_TEST_SUITE_P(
    Displays, LoadHebrewGlyphs,
    testing::Values(
        GlyphCase{"Vga", vpc::DisplayClass::Vga, 3, 24, false, 16},
        GlyphCase{"VgaLcd", vpc::DisplayClass::Vga, 3, 24, true, 18},
        GlyphCase{"Ega", vpc::DisplayClass::Ega, 3, 24, false, 16},
        GlyphCase{"VgaFiftyRows", vpc::DisplayClass::Vga, 3, 49, false, 0},
        GlyphCase{"VgaFortyThreeRows", vpc::DisplayClass::Vga, 3, 42, false, 0},
        GlyphCase{"VgaMode7", vpc::DisplayClass::Vga, 7, 24, false, 0},
        GlyphCase{"Cga", vpc::DisplayClass::Cga, 3, 24, false, 0},
        GlyphCase{"Mcga", vpc::DisplayClass::Mcga, 3, 24, false, 0},
        GlyphCase{"Mda", vpc::DisplayClass::Mda, 7, 24, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Collects what was written through teletype output, control characters included, so the line
// break can be compared too.
std::string Teletype(const harness::Result &r) {
  std::string text;
  for (const vpc::Entry &e : r.Calls(0x10, 0x0E)) text += char(e.in.al());
  return text;
}

void RunErrorAfterStart() {
  StartConsole();
  runtime::RunError(201);
}

// The counterpart of drvclone's test: the exit code is the same 201, but here the message appears.
TEST(FloppyConsole, RunTimeErrorMessageIsShown) {
  const harness::Result r = harness::Run(vpc::Config{}, RunErrorAfterStart);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 201);
  EXPECT_EQ(Teletype(r), "Runtime error 201\r\n");
}

// A nonzero code tells a normal stop from an early end with exit code 0.
void StartAndStopWithNine() {
  StartConsole();
  runtime::Stop(9);
}

TEST(FloppyConsole, NoWindowStackSoASmallHeapDoesNotStopIt) {
  vpc::Config config;
  // 4096 bytes, far below the 24048 that drvclone's window stack asks for.
  config.heapParagraphs = 0x0100;
  const harness::Result r = harness::Run(config, StartAndStopWithNine);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 9);
}

TEST(FloppyConsole, CtrlBreakBeepsThroughTheKitOrWithTheBellUnderNT) {
  for (bool nt : {false, true}) {
    SCOPED_TRACE(nt ? "Windows NT" : "DOS");
    vpc::Config config;
    // The x after Ctrl-Break answers the key wait; without it the break alone would not let the
    // program reach its stop.
    config.keyScript = "{Ctrl-Break}x";
    if (nt) config.environment.push_back("OS=Windows_NT");
    // No entry is given, so the test program's own ProgramMain runs, census included.
    const harness::Result r = harness::Run(config);
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.exitCode, 0);
    const auto tones = r.traffic.Tones();
    if (nt) {
      // Under NT the beep must leave the timer alone and ring the bell once instead.
      EXPECT_TRUE(tones.empty());
      EXPECT_EQ(r.traffic.Count(vpc::Entry::Kind::Bell), 1u);
      continue;
    }
    EXPECT_EQ(r.traffic.Count(vpc::Entry::Kind::Bell), 0u);
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].hertz, 600u);
    EXPECT_EQ(tones[0].lengthMs, 50u);
    EXPECT_EQ(tones[1].hertz, 400u);
    EXPECT_EQ(tones[1].lengthMs, 120u);
    EXPECT_FALSE(r.state.speakerOn);
    // The kit's sound sets the timer up for each tone.
    EXPECT_EQ(PortWrites(r, 0x43), (std::vector<uint16_t>{0xB6, 0xB6}));
  }
}

// DOS 3.20 is refused during the census, before the key prompt, so the run ends without a typed
// key.
TEST(FloppyVersionGate, OldDosPrintsTheHebrewLineAndEndsWithZero) {
  // Compared as character codes in screen memory, which do not depend on the glyphs loaded.
  const uint8_t line[43] = {
      0x2E, 0x85, 0x86, 0x20, 0x84, 0x90, 0x8B, 0x85, 0x9A, 0x20, 0x9A,
      0x8C, 0x92, 0x94, 0x84, 0x8C, 0x20, 0x85, 0x90, 0x8E, 0x8E, 0x20,
      0x84, 0x85, 0x81, 0x82, 0x20, 0x85, 0x80, 0x20, 0x33, 0x2E, 0x33,
      0x30, 0x20, 0x91, 0x85, 0x83, 0x20, 0x99, 0x98, 0x83, 0x90};
  vpc::Config config;
  config.dosMajor = 3;
  config.dosMinor = 20;
  config.video.screen = FilledScreen(' ', 0x1F);  // the kit's attribute
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  for (int i = 0; i < 43; ++i) {
    EXPECT_EQ(r.Char(i + 1, 1), line[i]) << i;
    EXPECT_EQ(r.Attr(i + 1, 1), 0x1F) << i;
  }
  // The cell after the last of the 43 characters is still blank, so nothing follows the line.
  EXPECT_EQ(r.Char(44, 1), ' ');
  EXPECT_EQ(r.cursor().row, 2);  // then a line break
  EXPECT_EQ(r.cursor().column, 1);
  // The version check comes before the first disk call and before the glyph load that ends the
  // census.
  EXPECT_TRUE(r.Calls(0x13).empty());
  EXPECT_TRUE(r.glyphs.empty());
}

}  // namespace
}  // namespace console_test
