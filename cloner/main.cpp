// drvclone: copies hard drive 80h onto 81h or the other way round, sector by
// sector through the disk firmware, or tests both drives without writing.

#include "cloner/clone_pass.h"
#include "cloner/cloner_state.h"
#include "cloner/exit_handler.h"
#include "cloner/setup_dialog.h"
#include "console/cursor.h"
#include "disk/disk_state.h"
#include "disk/machine/program_main.h"
#include "disk/program_start.h"
#include "kit/kit.h"
#include "runtime/runtime.h"

namespace {

constexpr uint16_t AllMouseEvents = 0x7F;

// The range the dialog chose, for the platform to show the pass's progress.
void NotePass() {
  const disk::DriveGeometry &g = cloner::GeometryOf(cloner::SourceDrive);
  machine::NotePass({cloner::SourceDrive, cloner::FirstCylinder,
                     cloner::LastCylinder, g.heads, g.sectors,
                     cloner::TargetDrive, cloner::CylinderOffset});
}

}  // namespace

void ProgramMain() {
  disk::StartServices();
  cloner::InstallExitHandler();
  // The dialog's key-or-button reads report mouse buttons only with events on.
  if (kit::MouseInstalled) kit::MouseEventsOn(AllMouseEvents);
  kit::ClearWindow();
  console::CursorOn();
  cloner::SetupDialog();
  // The pass goes through the firmware only.
  disk::DirectIOAllowed = false;
  NotePass();
  runtime::Stop(cloner::ClonePass());
}
