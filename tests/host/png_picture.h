// A front end's --screenshot read back: the PNG decoded to RGB, a cell
// compared with the console font, text found on the --screen file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/common/screenshot.h"

namespace host_test {

using Rgb = std::array<uint8_t, 3>;

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    const size_t i = (size_t(y) * width + size_t(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The PNG at path; empty (0 x 0) when it cannot be read.
Picture Decode(const std::string &path);

// The cell at col, row shows glyph code in fg on bg (a gtest assertion).
void ExpectCell(const Picture &p, const host::CodePageFont &font, int col,
                int row, uint8_t code, int fg, int bg);

// Row and column of text on the screen file's 25 lines (ASCII text).
bool Find(const std::string &screen, const std::string &text, int &col,
          int &row);

// A run's picture with what it is checked against.
struct Screenshot {
  Picture picture;
  host::CodePageFont font;  // the system's console font
  std::string screen;       // the --screen file of the same run
};
// Reads png (which must be 720 x 400), the font and screenFile (gtest
// assertions; check HasFatalFailure after it).
void LoadScreenshot(const std::string &png, const std::string &screenFile,
                    Screenshot &shot);

// Finds text on the screen file and expects each of its cells in fg on bg.
void ExpectText(const Screenshot &shot, const std::string &text, int fg,
                int bg);

}  // namespace host_test
