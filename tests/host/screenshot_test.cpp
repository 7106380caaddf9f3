// Pictures of the text screen: console fonts read from PSF1 and PSF2 files
// through their Unicode tables, and cells drawn as VGA text mode shows them.
#include "host/common/screenshot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

namespace host {
namespace {

using Glyph = std::array<uint8_t, CellHeight>;

// Glyph i of a made-up font: every row i, so each glyph tells its number.
Glyph MadeUpGlyph(int i) {
  Glyph g;
  g.fill(uint8_t(i));
  return g;
}

// A 256-glyph font whose Unicode table maps glyph 7 to U+2500 (code page
// 437's C4h), glyph 65 to 'A' and also, after a sequence, to nothing else,
// and glyph 200 to U+00E9 (82h); nothing maps to any other code.
std::string Psf1Font() {
  std::string b = {'\x36', '\x04', '\x02', char(CellHeight)};
  for (int i = 0; i < 256; ++i)
    for (uint8_t row : MadeUpGlyph(i)) b += char(row);
  auto entry = [&b](std::initializer_list<uint16_t> codes) {
    for (uint16_t u : codes) b += {char(u & 0xFF), char(u >> 8)};
  };
  for (int i = 0; i < 256; ++i) {
    if (i == 7) entry({0x2500});
    if (i == 65) entry({'A', 0xFFFE, 'B', 0x0301});
    if (i == 200) entry({0x00E9});
    entry({0xFFFF});
  }
  return b;
}

std::string Le32(uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// The same mapping in PSF2, its table in UTF-8.
std::string Psf2Font(uint32_t height = CellHeight) {
  std::string b = Le32(0x864AB572) + Le32(0) + Le32(32) + Le32(1) + Le32(256) +
                  Le32(height) + Le32(height) + Le32(8);
  for (int i = 0; i < 256; ++i)
    for (uint32_t row = 0; row < height; ++row) b += char(i);
  for (int i = 0; i < 256; ++i) {
    if (i == 7) b += "\xE2\x94\x80";
    if (i == 65)
      b += "A\xFE"
           "B\xCC\x81";
    if (i == 200) b += "\xC3\xA9";
    b += '\xFF';
  }
  return b;
}

std::string Scratch(const std::string &name, const std::string &bytes,
                    bool gzip) {
  const std::string path = ::testing::TempDir() + name;
  gzFile f = gzopen(path.c_str(), gzip ? "wb" : "wbT");
  gzwrite(f, bytes.data(), unsigned(bytes.size()));
  gzclose(f);
  return path;
}

struct FontCase {
  const char *name;
  std::string bytes;
  bool gzip;
};

class FontTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontTest, PicksTheGlyphOfEachCodePageCharacterByUnicode) {
  CodePageFont font;
  const std::string path =
      Scratch(GetParam().name, GetParam().bytes, GetParam().gzip);
  ASSERT_EQ(LoadConsoleFont(path, font), "");
  EXPECT_EQ(font.glyphs[0xC4], MadeUpGlyph(7));
  EXPECT_EQ(font.glyphs['A'], MadeUpGlyph(65));
  EXPECT_EQ(font.glyphs[0x82], MadeUpGlyph(200));
  // B stands only in a sequence of glyph 65: it draws nothing of its own.
  EXPECT_EQ(font.glyphs['B'], Glyph{});
  EXPECT_EQ(font.glyphs[7], Glyph{});
}

INSTANTIATE_TEST_SUITE_P(Formats, FontTest,
                         ::testing::Values(FontCase{"psf1", Psf1Font(), false},
                                           FontCase{"psf1gz", Psf1Font(), true},
                                           FontCase{"psf2gz", Psf2Font(),
                                                    true}),
                         [](const auto &info) { return info.param.name; });

TEST(FontTest, RefusesWhatItCannotDraw) {
  CodePageFont font;
  EXPECT_NE(LoadConsoleFont(Scratch("junk", "not a font at all", true), font)
                .find("not a PSF console font"),
            std::string::npos);
  EXPECT_NE(
      LoadConsoleFont(Scratch("tall", Psf2Font(14), true), font).find("8 x 16"),
      std::string::npos);
  EXPECT_NE(
      LoadConsoleFont(Scratch("short", Psf1Font().substr(0, 900), true), font)
          .find("not a PSF console font"),
      std::string::npos);
  EXPECT_NE(LoadConsoleFont(::testing::TempDir() + "none.psf", font)
                .find("cannot open"),
            std::string::npos);
}

// The built-in font holds the glyphs LoadConsoleFont picks from the console
// font it was made from, where that is installed.
TEST(FontTest, TheBuiltInFontIsTheConsoleFontsPick) {
  CodePageFont font;
  if (!LoadConsoleFont(ConsoleFont, font).empty())
    GTEST_SKIP() << ConsoleFont << " is not installed";
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(BuiltInFont().glyphs[size_t(code)], font.glyphs[size_t(code)])
        << code;
}

// --- Drawing, with the built-in font.

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = BuiltInFont();
    picture_.screen.cells.fill(0x0720);
    picture_.screen.cursorVisible = false;
  }
  void Put(int col, int row, uint8_t code, uint8_t attr) {
    picture_.screen.cells[size_t(row * Columns + col)] =
        uint16_t(attr << 8 | code);
  }
  // Each pixel of the cell: fg where rows of glyph have a bit (or where
  // ninth, the ninth column's rule, says so), bg elsewhere.
  void ExpectCell(const std::vector<uint8_t> &pixels, int col, int row,
                  const Glyph &glyph, uint8_t fg, uint8_t bg, bool ninth) {
    for (int y = 0; y < CellHeight; ++y)
      for (int x = 0; x < CellWidth; ++x) {
        const bool on = x < 8 ? glyph[size_t(y)] >> (7 - x) & 1
                              : ninth && (glyph[size_t(y)] & 1);
        ASSERT_EQ(pixels[size_t((row * CellHeight + y) * PictureWidth +
                                col * CellWidth + x)],
                  on ? fg : bg)
            << "cell " << col << "," << row << " pixel " << x << "," << y;
      }
  }
  CodePageFont font_;
  ScreenPicture picture_;
};

TEST_F(DrawTest, TheSystemFontHasTheCodePage) {
  EXPECT_NE(font_.glyphs['A'], Glyph{});
  EXPECT_NE(font_.glyphs['A'], font_.glyphs['B']);
  EXPECT_NE(font_.glyphs[0xDB], font_.glyphs[0xB0]);
  // C4h is one horizontal line across the cell; DBh the full block.
  int fullRows = 0;
  for (uint8_t row : font_.glyphs[0xC4]) fullRows += row == 0xFF;
  EXPECT_GE(fullRows, 1);
  Glyph full;
  full.fill(0xFF);
  EXPECT_EQ(font_.glyphs[0xDB], full);
}

TEST_F(DrawTest, CellsInTheirColours) {
  Put(0, 0, 'A', 0x1E);    // yellow on blue
  Put(79, 24, 'z', 0x4F);  // the last cell: white on red
  Put(10, 5, 'B', 0x9F);   // blink bit: blue background, not light blue
  Put(11, 5, 0xC4, 0x07);  // line graphics: the ninth column continues
  Put(12, 5, 0xB3, 0x70);
  Put(13, 5, 0xBF, 0x07);  // B0h-BFh are not line graphics there
  const std::vector<uint8_t> pixels = DrawScreen(picture_, font_);
  ASSERT_EQ(pixels.size(), size_t(PictureWidth) * PictureHeight);
  ExpectCell(pixels, 0, 0, font_.glyphs['A'], 14, 1, false);
  ExpectCell(pixels, 79, 24, font_.glyphs['z'], 15, 4, false);
  ExpectCell(pixels, 10, 5, font_.glyphs['B'], 15, 1, false);
  ExpectCell(pixels, 11, 5, font_.glyphs[0xC4], 7, 0, true);
  ExpectCell(pixels, 12, 5, font_.glyphs[0xB3], 0, 7, false);
  ExpectCell(pixels, 13, 5, font_.glyphs[0xBF], 7, 0, false);
  ExpectCell(pixels, 40, 12, font_.glyphs[' '], 7, 0, false);
}

TEST_F(DrawTest, TheProgramsOwnGlyphsStandInTheirPlaces) {
  vpc::GlyphLoad load;  // two glyphs at 80h-81h, 16 rows each
  load.count = 2;
  load.firstCode = 0x80;
  load.bytesPerGlyph = 16;
  for (int i = 0; i < 32; ++i)
    load.patterns.push_back(uint8_t(i < 16 ? 0x81 : 0x3C));
  vpc::GlyphLoad other = load;  // another block: not shown
  other.block = 1;
  other.firstCode = 0x82;
  vpc::GlyphLoad tall = load;  // 18 rows: the cell shows the first 16
  tall.count = 1;
  tall.firstCode = 0x83;
  tall.bytesPerGlyph = 18;
  tall.patterns.assign(18, 0x18);
  picture_.glyphs = {load, other, tall};
  Put(0, 1, 0x80, 0x07);
  Put(1, 1, 0x81, 0x0A);
  Put(2, 1, 0x82, 0x07);
  Put(3, 1, 0x83, 0x07);
  const std::vector<uint8_t> pixels = DrawScreen(picture_, font_);
  Glyph g81, g3c, g18;
  g81.fill(0x81);
  g3c.fill(0x3C);
  g18.fill(0x18);
  ExpectCell(pixels, 0, 1, g81, 7, 0, false);
  ExpectCell(pixels, 1, 1, g3c, 10, 0, false);
  ExpectCell(pixels, 2, 1, font_.glyphs[0x82], 7, 0, false);
  ExpectCell(pixels, 3, 1, g18, 7, 0, false);
}

TEST_F(DrawTest, TheCursorInItsShape) {
  Put(5, 3, 'x', 0x0C);
  picture_.screen.cursorVisible = true;
  picture_.screen.cursorColumn = 5;
  picture_.screen.cursorRow = 3;
  picture_.cursorStart = 13;
  picture_.cursorEnd = 14;
  std::vector<uint8_t> pixels = DrawScreen(picture_, font_);
  // The cursor's lines span all nine columns; x's own rows leave the
  // ninth blank.
  Glyph withCursor = font_.glyphs['x'];
  for (uint8_t &row : withCursor) ASSERT_EQ(row & 1, 0);
  withCursor[13] = withCursor[14] = 0xFF;
  ExpectCell(pixels, 5, 3, withCursor, 12, 0, true);
  picture_.screen.cursorVisible = false;
  pixels = DrawScreen(picture_, font_);
  ExpectCell(pixels, 5, 3, font_.glyphs['x'], 12, 0, false);
}

}  // namespace
}  // namespace host
