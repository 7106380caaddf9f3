#include "cloner/banner.h"

#include "console/palette.h"
#include "kit/kit.h"

namespace cloner {

namespace {

constexpr const char *Title = "             Hard Drive Cloning Utility";
constexpr const char *Notice =
    "   Copyright (C) The drvclone developers. Free to use and to copy.";
constexpr const char *AbortHint = "             To ABORT cloning, PRESS F3!";

// Every banner row is a line break followed by a clear, so the row takes the
// banner colours from column 4 to 80 whatever it says.
void NextBannerRow() {
  kit::WriteLine();
  kit::ClearToEol();
}

uint8_t OnBlue(uint8_t colour) {
  return uint8_t(console::palBlue * 16 + colour);
}

}  // namespace

void DrawBanner() {
  kit::ClearWindow();
  kit::SetWindow(4, 1, 80, 25);
  kit::CurrentAttr = OnBlue(console::palYellow);
  NextBannerRow();
  NextBannerRow();
  kit::WriteText(Title);
  NextBannerRow();
  kit::WriteText(Notice);
  NextBannerRow();
  kit::CurrentAttr = OnBlue(console::palLightRed);
  kit::WriteText(AbortHint);
  NextBannerRow();
  NextBannerRow();
  kit::CurrentAttr = 7;
  kit::SetWindow(1, 6, 80, 25);
  kit::ClearWindow();
  kit::SetWindow(4, 7, 80, 25);
}

}  // namespace cloner
