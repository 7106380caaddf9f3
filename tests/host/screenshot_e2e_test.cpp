// drvclone --screenshot end to end: the PNG of a finished demo pass,
// decoded, its cells compared with the built-in font in their colours.
#include <gtest/gtest.h>

#include "host/common/screenshot.h"
#include "tests/host/drvclone_run.h"
#include "tests/host/png_picture.h"

namespace host_test {
namespace {

// Also on a system without the console font: the program has its own.
class ScreenshotTest : public ::testing::TestWithParam<bool> {};  // hidden?

TEST_P(ScreenshotTest, TheFinalScreenAsVgaShowsIt) {
  ScratchDir dir;
  if (GetParam()) {
    dir.Preload(HIDE_FILE);
    dir.SetEnvironment("HIDE_FILE_PATH", host::ConsoleFont);
  }
  const RunResult r =
      dir.Run({"--demo", "--keys", "n0{Enter}{Enter}y", "--screenshot",
               "final.png", "--screen", "final.txt"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  Screenshot shot;
  LoadScreenshot(dir / "final.png", dir / "final.txt", shot);
  if (HasFatalFailure()) return;
  const Picture &p = shot.picture;
  const host::CodePageFont &font = shot.font;
  const std::string &screen = shot.screen;
  int col = 0, row = 0;
  // The summary in yellow on black, the progress line in white.
  ExpectText(shot, "Done!", 14, 0);
  ASSERT_TRUE(Find(screen, "Copying cylinder 19", col, row)) << screen;
  ExpectCell(p, font, col, row, 'C', 15, 0);
  // The banner's title in yellow on its blue band.
  ASSERT_TRUE(Find(screen, "Hard Drive", col, row)) << screen;
  ExpectCell(p, font, col, row, 'H', 14, 1);
  ExpectCell(p, font, col - 1, row, ' ', 14, 1);

  // One cursor, an underline in the bottom lines of an empty cell.
  int cursors = 0;
  const Rgb black = host::TextColours[0];
  for (int cy = 0; cy < host::Rows; ++cy)
    for (int cx = 0; cx < host::Columns; ++cx) {
      bool underline = true;
      for (int y = 0; y < host::CellHeight; ++y)
        for (int x = 0; x < host::CellWidth; ++x) {
          const bool lit = p.At(cx * host::CellWidth + x,
                                cy * host::CellHeight + y) != black;
          if (lit != (y == 13 || y == 14)) underline = false;
        }
      cursors += underline;
    }
  EXPECT_EQ(cursors, 1);
}

INSTANTIATE_TEST_SUITE_P(ConsoleFont, ScreenshotTest, ::testing::Bool(),
                         [](const auto &info) {
                           return info.param ? "Hidden" : "Installed";
                         });

TEST(ScreenshotTest, AnUnwritablePictureIsReported) {
  ScratchDir dir;
  const RunResult r = dir.Run(
      {"--demo", "--keys", "n{Esc}", "--screenshot", "nowhere/final.png"});
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_NE(r.errors.find("nowhere/final.png"), std::string::npos) << r.errors;
}

}  // namespace
}  // namespace host_test
