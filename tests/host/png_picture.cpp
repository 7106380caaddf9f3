#include "tests/host/png_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <sstream>

namespace host_test {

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

}  // namespace host_test
