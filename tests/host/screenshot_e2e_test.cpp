// drvclone --screenshot end to end: the PNG of a finished demo pass,
// decoded, its cells compared with the console font in their colours.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <sstream>

#include "host/screenshot.h"
#include "tests/host/drvclone_run.h"

namespace host_test {
namespace {

using Rgb = std::array<uint8_t, 3>;

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    const size_t i = (size_t(y) * width + size_t(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Picture Decode(const std::string &path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr))
    return {};
  p.width = image.width;
  p.height = image.height;
  return p;
}

// The cell at col, row shows glyph code in fg on bg.
void ExpectCell(const Picture &p, const host::CodePageFont &font, int col,
                int row, uint8_t code, int fg, int bg) {
  const auto &glyph = font.glyphs[code];
  for (int y = 0; y < host::kCellHeight; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool on = glyph[size_t(y)] >> (7 - x) & 1;
      ASSERT_EQ(p.At(col * host::kCellWidth + x, row * host::kCellHeight + y),
                host::kTextColours[size_t(on ? fg : bg)])
          << "'" << char(code) << "' at " << col << "," << row << " pixel " << x
          << "," << y;
    }
}

// Row and column of text on the screen file's 25 lines (ASCII text).
bool Find(const std::string &screen, const std::string &text, int &col,
          int &row) {
  std::istringstream in(screen);
  row = 0;
  for (std::string line; std::getline(in, line); ++row) {
    const size_t at = line.find(text);
    if (at == std::string::npos) continue;
    col = int(at);
    return true;
  }
  return false;
}

TEST(ScreenshotTest, TheFinalScreenAsVgaShowsIt) {
  ScratchDir dir;
  const RunResult r =
      dir.Run({"--demo", "--keys", "n0{Enter}{Enter}y", "--screenshot",
               "final.png", "--screen", "final.txt"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const Picture p = Decode(dir / "final.png");
  ASSERT_EQ(p.width, 720u);
  ASSERT_EQ(p.height, 400u);
  host::CodePageFont font;
  ASSERT_EQ(host::LoadConsoleFont(host::kConsoleFont, font), "");

  const std::string screen = ReadFile(dir / "final.txt");
  int col = 0, row = 0;
  // The summary in yellow on black, the progress line in white.
  ASSERT_TRUE(Find(screen, "Done!", col, row)) << screen;
  for (int i = 0; i < 5; ++i)
    ExpectCell(p, font, col + i, row, uint8_t("Done!"[i]), 14, 0);
  ASSERT_TRUE(Find(screen, "Copying cylinder 19", col, row)) << screen;
  ExpectCell(p, font, col, row, 'C', 15, 0);
  // The banner's title in yellow on its blue band.
  ASSERT_TRUE(Find(screen, "Hard Drive", col, row)) << screen;
  ExpectCell(p, font, col, row, 'H', 14, 1);
  ExpectCell(p, font, col - 1, row, ' ', 14, 1);

  // One cursor, an underline in the bottom lines of an empty cell.
  int cursors = 0;
  const Rgb black = host::kTextColours[0];
  for (int cy = 0; cy < host::kRows; ++cy)
    for (int cx = 0; cx < host::kColumns; ++cx) {
      bool underline = true;
      for (int y = 0; y < host::kCellHeight; ++y)
        for (int x = 0; x < host::kCellWidth; ++x) {
          const bool lit = p.At(cx * host::kCellWidth + x,
                                cy * host::kCellHeight + y) != black;
          if (lit != (y == 13 || y == 14)) underline = false;
        }
      cursors += underline;
    }
  EXPECT_EQ(cursors, 1);
}

TEST(ScreenshotTest, AnUnwritablePictureIsReported) {
  ScratchDir dir;
  const RunResult r = dir.Run(
      {"--demo", "--keys", "n{Esc}", "--screenshot", "nowhere/final.png"});
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_NE(r.errors.find("nowhere/final.png"), std::string::npos) << r.errors;
}

}  // namespace
}  // namespace host_test
