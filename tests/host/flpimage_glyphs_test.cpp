// flpimage's own Hebrew letters in its pictures: the glyphs the program
// loads at start-up, as the virtual PC records them, stand in place of code
// page 437's at 80h-9Ah when the screen is drawn.
#include <gtest/gtest.h>

#include "console/hebrew_glyphs.h"
#include "host/common/screenshot.h"
#include "tests/harness/harness.h"
#include "tests/harness/temp_folder.h"

namespace host {
namespace {

TEST(FlpimageGlyphsTest, TheLettersItLoadsAreDrawnAtTheirCodes) {
  harness::TempFolder folder;
  vpc::Config config;
  config.drives = {vpc::FloppyDrive(0, vpc::Floppy360K)};
  vpc::FolderDrive c;
  c.letter = 'C';
  c.folder = folder.path();
  config.folders = {c};
  config.defaultDrive = 'C';
  config.keyScript = "{Esc}";  // the glyphs are in by the first question
  const harness::Result run = harness::Run(config);
  ASSERT_EQ(run.failure, "");
  ASSERT_FALSE(run.glyphs.empty());

  const CodePageFont &font = BuiltInFont();
  ScreenPicture picture;
  picture.screen.cells.fill(0x0720);
  picture.screen.cursorVisible = false;
  picture.glyphs = run.glyphs;
  const int letters = console::HebrewLetterCount;
  for (int i = 0; i < letters; ++i)
    picture.screen.cells[size_t(i)] = uint16_t(0x0E00 | (0x80 + i));
  picture.screen.cells[size_t(letters)] = 0x0E00 | 0x9B;  // not a letter
  const std::vector<uint8_t> pixels = DrawScreen(picture, font);

  // Each pixel in yellow where the program's pattern has a bit.
  auto expectCell = [&](int col, const uint8_t *rows) {
    for (int y = 0; y < CellHeight; ++y)
      for (int x = 0; x < CellWidth; ++x) {
        const bool on = x < 8 && (rows[y] >> (7 - x) & 1);
        ASSERT_EQ(
            pixels[size_t(y) * PictureWidth + size_t(col * CellWidth + x)],
            on ? 14 : 0)
            << "cell " << col << " pixel " << x << "," << y;
      }
  };
  for (int i = 0; i < letters; ++i)
    expectCell(i, &console::HebrewGlyphs16.bytes[size_t(i) * 16]);
  expectCell(letters, font.glyphs[0x9B].data());  // the console font's cent
}

}  // namespace
}  // namespace host
