#include "cloner/setup_dialog.h"

#include "cloner/banner.h"
#include "cloner/cloner_state.h"
#include "cloner/exit_codes.h"
#include "cloner/number_prompt.h"
#include "console/palette.h"
#include "console/upcase.h"
#include "disk/disk_state.h"
#include "disk/machine/pc_facts.h"
#include "disk/sector_io.h"
#include "kit/kit.h"
#include "runtime/runtime.h"

namespace cloner {

namespace {

constexpr uint16_t F3Key = pc::key::F3;

// One key or mouse button, with its character upper-cased for comparison.
struct Answer {
  uint16_t word;
  char key;
  bool IsF3() const { return word == F3Key; }
};

Answer ReadAnswer() {
  const uint16_t word = kit::ReadKeyOrButton();
  return {word, console::UpcaseKey(char(word & 0xFF))};
}

// Reads until the character is one of accepted or the key word is F3; other
// keys, mouse buttons among them, are ignored without echo.
Answer ReadChoice(const char *accepted) {
  for (;;) {
    const Answer answer = ReadAnswer();
    if (answer.IsF3()) return answer;
    for (const char *c = accepted; *c != 0; ++c)
      if (answer.key == *c) return answer;
  }
}

// Test first or copy at once; sets CopyMode.
void AskTestFirst() {
  kit::CurrentAttr = console::palWhite;
  kit::WriteLine();
  kit::WriteLine(
      "You may first test the drives, without writing data to target!");
  kit::WriteText("Shall we proceed with the test first? ");
  const Answer answer = ReadChoice("YN");
  kit::CurrentAttr = console::palYellow;
  if (answer.IsF3()) runtime::Stop(ExitDone);
  if (answer.key == 'Y') {
    CopyMode = false;
    kit::WriteLine("Testing only, no writing on target.");
  } else {
    kit::WriteText("Going for the real thing!");
    kit::WriteChar(kit::Bell);
    kit::WriteLine();
  }
  kit::WriteLine();
}

void RequireTwoDrives() {
  if (disk::HardDriveCount >= 2) return;
  kit::WriteText("Only ");
  kit::WriteNumber(disk::HardDriveCount);
  kit::WriteLine(" hard drive recognized!");
  runtime::Stop(ExitAborted);
}

// Sets SourceDrive and TargetDrive; the accepted key is echoed.
void AskSourceDrive() {
  kit::WriteText("Which drive is the source, 0 or 1? ");
  const Answer answer = ReadChoice(
      "\x1b"
      "01");
  kit::WriteChar(answer.key);
  if (answer.IsF3()) runtime::Stop(ExitDone);
  if (answer.key == kit::Escape) runtime::Stop(ExitAborted);
  SourceDrive =
      answer.key == '0' ? pc::drive::FirstHard : pc::drive::SecondHard;
  TargetDrive =
      answer.key == '0' ? pc::drive::SecondHard : pc::drive::FirstHard;
}

void TakeGeometries() {
  const uint8_t drives[] = {pc::drive::FirstHard, pc::drive::SecondHard};
  for (uint8_t drive : drives) {
    disk::GetDriveParams(drive);
    GeometryOf(drive) = {disk::CurCylinders, disk::CurHeads, disk::CurSectors};
  }
}

// Sector-by-sector cloning needs the same heads and sectors per track.
void RequireMatchingGeometry() {
  const disk::DriveGeometry &source = GeometryOf(SourceDrive);
  const disk::DriveGeometry &target = GeometryOf(TargetDrive);
  if (source.heads == target.heads && source.sectors == target.sectors) return;
  kit::WriteLine("The source cannot be cloned on the target drive.");
  kit::WriteLine("Match the heads & sectors/track in the SETUP and retry!");
  runtime::Stop(ExitAborted);
}

// A smaller target is allowed, but only after a warning.
void ConfirmSmallerTarget() {
  const uint16_t source = GeometryOf(SourceDrive).cylinders;
  const uint16_t target = GeometryOf(TargetDrive).cylinders;
  if (source <= target) return;
  kit::WriteText("The source drive has ");
  kit::WriteNumber(uint16_t(source - target));
  kit::WriteLine(" cylinders more than the target.");
  kit::WriteText("Only the first ");
  kit::WriteNumber(target);
  kit::WriteLine(" source cylinders can be cloned.");
  kit::WriteText("Continue with the process? ");
  if (console::UpcaseKey(kit::ReadKey()) != 'Y') runtime::Stop(ExitAborted);
  kit::WriteLine();
}

// LastCylinder: 0 or beyond the source means the source's last cylinder.
void AskLastCylinder() {
  const uint16_t cylinders = GeometryOf(SourceDrive).cylinders;
  const uint16_t highest = uint16_t(cylinders - 1);
  kit::WriteLine();
  kit::WriteText("The source drive has ");
  kit::WriteNumber(cylinders);
  kit::WriteLine(" cylinders.");
  kit::WriteLine("To clone the entire drive press Enter.");
  kit::WriteText("Else, type the number of the highest cylinder to clone: ");
  LastCylinder = ReadNumber();
  if (LastCylinder == 0 || LastCylinder > highest) LastCylinder = highest;
  // Shows the highest cylinder, not a count.
  kit::WriteText("Number of cylinders to clone: ");
  kit::WriteNumber(LastCylinder);
  kit::WriteLine();
  kit::WriteLine();
}

void AskFirstCylinder() {
  kit::WriteText("Type number of first cylinder to start. Default is 0: ");
  FirstCylinder = ReadNumber();
  if (FirstCylinder >= LastCylinder) FirstCylinder = LastCylinder;
}

// Offered only when the range does not start at 0: shift it down so that it
// starts at cylinder 0 on the target.
void AskTranslation() {
  if (FirstCylinder == 0) return;
  kit::WriteLine();
  kit::WriteText("Translate cylinders ");
  kit::WriteNumber(FirstCylinder);
  kit::WriteText("-");
  kit::WriteNumber(LastCylinder);
  kit::WriteText(" from source to 0-");
  kit::WriteNumber(uint16_t(LastCylinder - FirstCylinder));
  kit::WriteLine(" on target?");
  kit::WriteText("The default is don't translate. [Yes/No]? ");
  const Answer answer = ReadAnswer();
  if (answer.IsF3()) runtime::Stop(ExitDone);
  if (answer.key == 'Y') {
    kit::WriteLine("Yes");
    CylinderOffset = FirstCylinder;
  } else {
    kit::WriteLine("No");
  }
}

// Copy mode only: the last chance before the target is overwritten. Y leaves
// the cursor behind the prompt, where the pass starts writing.
void ConfirmCopy() {
  kit::CurrentAttr = console::palLightRed;
  kit::WriteLine();
  kit::WriteLine("WARNING! All data on target drive will be destroyed!");
  kit::WriteText("Shall we proceed? ");
  const Answer answer = ReadChoice("YN");
  if (answer.IsF3()) runtime::Stop(ExitDone);
  kit::CurrentAttr = console::palWhite;
  if (answer.key == 'N') runtime::Stop(ExitAborted);
}

}  // namespace

void SetupDialog() {
  DrawBanner();
  AskTestFirst();
  kit::CurrentAttr = console::palLightCyan;
  RequireTwoDrives();
  AskSourceDrive();
  TakeGeometries();
  RequireMatchingGeometry();
  kit::WriteLine();
  ConfirmSmallerTarget();
  AskLastCylinder();
  AskFirstCylinder();
  AskTranslation();
  kit::WriteLine();
  kit::WriteText("Cloning / testing will start from cylinder ");
  kit::WriteNumber(FirstCylinder);
  kit::WriteLine();
  kit::WriteLine();
  if (CopyMode) ConfirmCopy();
}

}  // namespace cloner
