#include "cloner/clone_pass.h"

#include "cloner/cloner_state.h"
#include "cloner/exit_codes.h"
#include "console/palette.h"
#include "disk/disk_state.h"
#include "disk/sector_io.h"
#include "kit/kit.h"
#include "runtime/bstring.h"

namespace cloner {

namespace {

// What the pass does with the target, fixed by the mode.
struct Mode {
  char targetOp;
  const char *label;
};

// The progress text, kept here, since a fresh one on the stack would be
// cleared whole each time. Everything before the sector number stays the
// same for a whole track, so it is built once a track and only the sector's
// digits are replaced; the characters are those of the six parts written
// one by one.
runtime::BString ProgressText;
uint8_t TrackTextLength = 0;

void BeginTrackText(const Mode &mode, uint16_t c, uint16_t h) {
  runtime::BString &text = ProgressText;
  runtime::Assign(text, mode.label);
  runtime::AppendLiteral(text, " cylinder ");
  runtime::AppendNumber(text, c);
  runtime::AppendLiteral(text, ", head ");
  runtime::AppendNumber(text, h);
  runtime::AppendLiteral(text, ", sector ");
  TrackTextLength = text.length;
}

// One console write: one cursor update, not six.
void WriteProgress(uint16_t s) {
  runtime::Truncate(ProgressText, TrackTextLength);
  runtime::AppendNumber(ProgressText, s);
  kit::WriteString(ProgressText);
}

// Both transfers of one sector. In copy mode the buffer goes to the target
// also after a failed read: it then holds zeros, save what the firmware moved.
void CloneSector(const Mode &mode, uint16_t c, uint16_t h, uint16_t s) {
  WriteProgress(s);
  disk::DiskIO('R', SourceDrive, h, c, s, 1);
  if (!disk::DiskOK) {
    ++SourceBadCount;
    kit::WriteLine(". Bad sector found on source!");
  }
  disk::DiskIO(mode.targetOp, TargetDrive, h, uint16_t(c - CylinderOffset), s,
               1);
  if (!disk::DiskOK) {
    ++TargetBadCount;
    kit::WriteLine(". Bad sector found on target!");
  }
  // The next progress text overwrites this line from its first column.
  kit::ClearToEol();
  kit::WriteChar(kit::CarriageReturn);
}

// Polled once per sector, never waiting; any key but Esc is consumed.
bool EscPressed() {
  return kit::KeyPressed() && kit::ReadKey() == kit::Escape;
}

// Every cylinder, head and sector of the range, sector innermost; false when
// Esc stopped it.
bool VisitRange(const Mode &mode) {
  const disk::DriveGeometry &geometry = GeometryOf(SourceDrive);
  for (uint32_t c = FirstCylinder; c <= LastCylinder; ++c) {
    for (uint32_t h = 0; h < geometry.heads; ++h) {
      BeginTrackText(mode, uint16_t(c), uint16_t(h));
      for (uint32_t s = 1; s <= geometry.sectors; ++s) {
        CloneSector(mode, uint16_t(c), uint16_t(h), uint16_t(s));
        if (EscPressed()) return false;
      }
    }
  }
  return true;
}

void WriteSummary() {
  kit::WriteLine();
  kit::WriteLine();
  kit::CurrentAttr = console::palYellow;
  kit::WriteText("Done!");
  kit::WriteChar(kit::Bell);
  kit::WriteLine();
  kit::WriteNumber(SourceBadCount);
  kit::WriteLine(" sectors on source drive found bad.");
  kit::WriteNumber(TargetBadCount);
  kit::WriteLine(" sectors on target drive are bad.");
}

}  // namespace

uint8_t ClonePass() {
  const Mode mode = CopyMode ? Mode{'W', "Copying"} : Mode{'R', "Testing"};
  kit::CurrentAttr = console::palWhite;
  const bool completed = VisitRange(mode);
  WriteSummary();
  return completed ? ExitDone : ExitAborted;
}

}  // namespace cloner
