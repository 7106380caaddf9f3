/*
 * Fills the colour slots from a table with one column for colour screens and one for monochrome.
 * The slots are zero, hence black, until SetPalette has run, so it must come before any drawing
 * that uses them.
 */
#include "console/palette.h"

#include "disk/machine/pc_facts.h"
#include "kit/kit.h"

namespace console {

uint8_t palBlack, palBlue, palGreen, palCyan, palRed, palMagenta, palBrown,
    palLightGray, palDarkGray, palLightBlue, palLightGreen, palLightCyan,
    palLightRed, palLightMagenta, palYellow, palWhite;
uint8_t palTextFore, palTextBack;

namespace {

// One row per slot: its colour on a colour screen and on a monochrome one.
struct Slot {
  uint8_t *slot;
  uint8_t colour;
  uint8_t monochrome;
};

}  // namespace

void SetPalette() {
  // In mode 7, for example, palRed becomes 7 and palLightRed 15, while palBlue and palDarkGray
  // become 0.
  const Slot slots[] = {
      {&palBlack, 0, 0},        {&palBlue, 1, 0},
      {&palGreen, 2, 7},        {&palCyan, 3, 7},
      {&palRed, 4, 7},          {&palMagenta, 5, 7},
      {&palBrown, 6, 7},        {&palLightGray, 7, 7},
      {&palDarkGray, 8, 0},     {&palLightBlue, 9, 15},
      {&palLightGreen, 10, 15}, {&palLightCyan, 11, 15},
      {&palLightRed, 12, 15},   {&palLightMagenta, 13, 15},
      {&palYellow, 14, 15},     {&palWhite, 15, 15},
      {&palTextFore, 7, 7},     {&palTextBack, 1, 0},
  };
  // The kit must have settled its video mode by now, as the choice is made once for all slots.
  const bool mono = kit::VideoMode == pc::video::MonochromeMode;
  for (const Slot &s : slots) *s.slot = mono ? s.monochrome : s.colour;
}

}  // namespace console
