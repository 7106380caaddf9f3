// Booting the machine: every device from the one configuration.
#include "vpc/vpc.h"

#include "dos/services.h"
#include "vpc/clock.h"
#include "vpc/cmos.h"
#include "vpc/dos.h"
#include "vpc/dos_files.h"
#include "vpc/drive.h"
#include "vpc/entry_points.h"
#include "vpc/ide.h"
#include "vpc/keyboard.h"
#include "vpc/memory.h"
#include "vpc/mouse.h"
#include "vpc/multiplex.h"
#include "vpc/sector_outcomes.h"
#include "vpc/speaker.h"
#include "vpc/video.h"

namespace vpc {

namespace {
bool booted = false;
machine::PassNote notedPass;
}  // namespace

Traffic traffic;

const machine::PassNote &NotedPass() {
  return notedPass;
}

std::string Boot(const Config &config) {
  // Cleared before the first check, so after a failed boot Booted() is false even if an earlier
  // machine was running.
  booted = false;
  // Refused before any device is reset, so the earlier machine's memory and drives are still as
  // they were.
  if (config.loadSegment < layout::LowestPsp ||
      config.loadSegment > layout::HighestPsp)
    return "load segment outside 0300h to 8FFFh";
  // Assigning a fresh Traffic drops the earlier machine's record and its settings too, so enabled
  // and limit must be set after it.
  traffic = {};
  notedPass = {};
  traffic.enabled = config.recordTraffic;
  traffic.limit = config.trafficLimit;
  ResetMemory(config);
  ResetClock(config);
  ResetEntryPoints();
  ResetVideo(config);
  ResetMouse(config);
  ResetDos(config);
  ResetMultiplex(config);
  ResetCmos(config);
  ResetIde(config);
  ResetSpeaker(config);
  ResetSectorOutcomes();
  // From here a reset can fail. Each one runs only while error is empty, so the caller gets the
  // first failure and later resets are skipped.
  std::string error = ResetDrives(config);
  if (error.empty()) error = ResetKeyboard(config);
  if (error.empty()) error = ResetDosFiles(config);
  if (!error.empty()) return error;
  booted = true;
  return {};
}

std::vector<FlushFailure> Settle() {
  CloseTone();
  return FlushDrives();
}

std::vector<FlushFailure> Shutdown() {
  std::vector<FlushFailure> failures = Settle();
  CloseDosFiles();
  drives = {};
  booted = false;
  return failures;
}

bool Booted() {
  return booted;
}

uint8_t *AddressSpace() {
  return memory.bytes.data();
}

store::BackingStore *DriveStore(uint8_t number) {
  Drive *d = FindDrive(number);
  return d ? d->store.get() : nullptr;
}

std::vector<FlushFailure> FlushDrives() {
  std::vector<FlushFailure> failures;
  for (Drive &d : drives.drives)
    if (const store::StoreError e = d.store->Flush())
      failures.push_back({d.number, e});
  return failures;
}

const std::vector<GlyphLoad> &LoadedGlyphs() {
  return video.glyphs;
}

MachineState CurrentState() {
  MachineState s;
  s.breakChecking = dos::BreakChecking();
  s.mouseCursorLevel = mouse.level;
  s.mouseEventMask = mouse.eventMask;
  s.mouseHandlerInstalled = mouse.handler != nullptr;
  s.clockMs = NowMs();
  s.speakerOn = speaker.sounding;
  return s;
}

void PressCtrlBreak() {
  DeliverCtrlBreak();
}

}  // namespace vpc

// The seam's note of the pass (program_main.h), kept for the front end.
void machine::NotePass(const PassNote &pass) {
  vpc::notedPass = pass;
}
