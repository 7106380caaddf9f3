#include "floppy/imager_dialog.h"

#include "console/upcase.h"
#include "floppy/exit_codes.h"
#include "floppy/imager_state.h"
#include "kit/kit.h"

namespace floppy {

namespace {

constexpr uint8_t LightCyanOnBlack = 0x0B;
constexpr uint8_t LightGrayOnBlack = 0x07;

constexpr const char *Title = "Floppy Cloning Utility";
constexpr const char *Notice = "Copyright (C) The flpimage developers.";
constexpr const char *TagLine =
    "Floppy to image file and back, sector by sector; free to use and to copy.";

// Reads keys until one is in accepted, which holds Esc too; every other key
// is dropped without echo. The answer is not echoed; a line break follows.
// Upcased: a to z count as their capitals (not at the type question, which
// takes digits only).
char ReadAnswer(const char *accepted, bool upcased) {
  for (;;) {
    char key = kit::ReadKey();
    if (upcased) key = console::UpcaseKey(key);
    for (const char *c = accepted; *c != 0; ++c) {
      if (key != *c) continue;
      kit::WriteLine();
      Imager.key = key;
      if (key == kit::Escape) runtime::Stop(ExitCompleted);
      return key;
    }
  }
}

void ShowBanner() {
  kit::ClearWindow();
  kit::CurrentAttr = LightCyanOnBlack;
  kit::WriteText(Title);
  kit::WriteText(", ");
  kit::WriteLine(Notice);
  kit::WriteLine(TagLine);
  kit::CurrentAttr = LightGrayOnBlack;
  kit::WriteLine();
}

void AskFloppyType() {
  kit::WriteText(
      "Choose floppy type from 360K [1], 720K [2], 1.2M [3], 1.44M [4]: ");
  const char accepted[] = {kit::Escape,        FloppyTypes[0].key,
                           FloppyTypes[1].key, FloppyTypes[2].key,
                           FloppyTypes[3].key, 0};
  const char key = ReadAnswer(accepted, false);
  for (const FloppyType &type : FloppyTypes) {
    if (type.key != key) continue;
    Imager.cylinders = type.medium.cylinders;
    Imager.sectorsPerTrack = type.medium.sectors;
  }
}

void AskDirection() {
  kit::WriteText(
      "Produce (I)mage of floppy or (R)econstruct from image? [I/R] ");
  const char accepted[] = {kit::Escape, 'I', 'R', 0};
  Imager.reconstruct = ReadAnswer(accepted, true) == 'R';
}

void AskDrive() {
  kit::WriteText("In which drive is the source (or target)? [A/B] ");
  const char accepted[] = {kit::Escape, 'A', 'B', 0};
  Imager.drive = ReadAnswer(accepted, true) == 'A' ? 0 : 1;
}

}  // namespace

void ImagerDialog() {
  ShowBanner();
  AskFloppyType();
  AskDirection();
  AskDrive();
}

}  // namespace floppy
