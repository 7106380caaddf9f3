/*
 * LoadScreenshot fills a Screenshot first; ExpectText then has Find turn a string into a cell
 * position and ExpectCell compare the pixels there, one character per cell.
 */
#include "tests/host/png_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace host_test {

Picture Decode(const std::string &path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  // Must come before PNG_IMAGE_SIZE, which depends on it: libpng converts to the 3 bytes a pixel
  // that Picture::At counts on.
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  // A fresh Picture, as p.rgb already has its size here.
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr))
    return {};
  p.width = image.width;
  p.height = image.height;
  return p;
}

void ExpectCell(const Picture &p, const host::CodePageFont &font, int col,
                int row, uint8_t code, int fg, int bg) {
  const auto &glyph = font.glyphs[code];
  for (int y = 0; y < host::CellHeight; ++y)
    for (int x = 0; x < 8; ++x) {
      // Bit 7 is the leftmost pixel: a row of 0x80 lights x = 0 only.
      const bool on = glyph[size_t(y)] >> (7 - x) & 1;
      // Ends this cell at its first wrong pixel; ExpectText still goes on to the next cell.
      ASSERT_EQ(p.At(col * host::CellWidth + x, row * host::CellHeight + y),
                host::TextColours[size_t(on ? fg : bg)])
          << "'" << char(code) << "' at " << col << "," << row << " pixel " << x
          << "," << y;
    }
}

bool Find(const std::string &screen, const std::string &text, int &col,
          int &row) {
  std::istringstream in(screen);
  row = 0;
  for (std::string line; std::getline(in, line); ++row) {
    const size_t at = line.find(text);
    if (at == std::string::npos) continue;
    // First match from the top: "d" in "ab\ncd" gives col 1, row 1.
    col = int(at);
    return true;
  }
  return false;
}

void LoadScreenshot(const std::string &png, const std::string &screenFile,
                    Screenshot &shot) {
  shot.picture = Decode(png);
  // A failed decode stops here with width 0, before font and screen are loaded.
  ASSERT_EQ(shot.picture.width, 720u);
  ASSERT_EQ(shot.picture.height, 400u);
  shot.font = host::BuiltInFont();
  std::ifstream in(screenFile);
  std::ostringstream text;
  text << in.rdbuf();
  shot.screen = text.str();
}

void ExpectText(const Screenshot &shot, const std::string &text, int fg,
                int bg) {
  int col = 0, row = 0;
  ASSERT_TRUE(Find(shot.screen, text, col, row)) << text << "\n" << shot.screen;
  for (size_t i = 0; i < text.size(); ++i)
    ExpectCell(shot.picture, shot.font, col + int(i), row, uint8_t(text[i]), fg,
               bg);
}

}  // namespace host_test
