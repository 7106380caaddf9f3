#include "disk/census.h"

#include "console/environment.h"
#include "console/flush_keys.h"
#include "console/message_window.h"
#include "console/palette.h"
#include "disk/disk_state.h"
#include "disk/display_setting.h"
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "disk/probe_drive.h"
#include "disk/scan_partition_table.h"
#include "disk/sector_io.h"
#include "kit/kit.h"
#include "runtime/runtime.h"
#include "runtime/variant.h"

namespace disk {

uint16_t DosVersion;

namespace {

constexpr uint16_t WindowsNTVersion = 1000;  // DOS 10.00 and later
constexpr uint16_t OldestDos = 330;

// flpimage's version message: code page 862 Hebrew in visual order, "DOS
// 3.30 or higher is required to run this program".
constexpr char HebrewVersionLine[] =
    "\x2E\x85\x86\x20\x84\x90\x8B\x85\x9A\x20\x9A\x8C\x92\x94\x84"
    "\x8C\x20\x85\x90\x8E\x8E\x20\x84\x85\x81\x82\x20\x85\x80\x20"
    "\x33\x2E\x33\x30\x20\x91\x85\x83\x20\x99\x98\x83\x90";
static_assert(sizeof HebrewVersionLine - 1 == 43);

void TakeDosVersion() {
  const machine::DosVersionRegs regs = machine::DosGetVersion();
  DosVersion = uint16_t(regs.al * 100 + regs.ah);
  DosTenOrLater = DosVersion >= WindowsNTVersion;
  // A DOS of 10.00 or more is what Windows NT reports; never cleared here.
  if (DosTenOrLater) console::RunningUnderNT = true;
}

// A DOS older than 3.30 ends the program here, with exit code 0, before the
// program has installed its own exit handler.
void VersionGate() {
  constexpr uint8_t OldDosExitCode = 0;
  if (DosVersion >= OldestDos) return;
  if constexpr (variant::HardDrive) {
    DiskMessage("DOS 3.30 or higher is required.");
  } else {
    kit::WriteLine(HebrewVersionLine);
  }
  runtime::Stop(OldDosExitCode);
}

// A hard drive counts when the firmware reads its first sector.
void CountHardDrives() {
  HardDriveCount = 2;
  const uint8_t drives[] = {pc::drive::SecondHard, pc::drive::FirstHard};
  for (uint8_t drive : drives) {
    BiosDiskIO('R', drive, 0, 0, 1, 1);
    if (!DiskOK) --HardDriveCount;
  }
  DiskOK = false;
}

// Drive 81h first: its probe may raise the count that an unreadable 80h
// lowered.
void ProbeHardDrives() {
  ProbeDrive(pc::drive::SecondHard);
  ProbeDrive(pc::drive::FirstHard);
}

}  // namespace

// drvclone only: flpimage has no message window.
uint16_t DiskMessage(const char *text) {
  constexpr uint8_t Row = 9, White = 15, Magenta = 5;
  constexpr int16_t WaitForKey = 5000;
  console::FlushKeys();
  runtime::BString message;
  runtime::Assign(message, text);
  return console::MessageWindow(message, Row, console::palLightMagenta, White,
                                Magenta, WaitForKey);
}

void StartupCensus() {
  TakeDosVersion();
  VersionGate();
  CountHardDrives();
  ATClassMachine = machine::PeekByte(pc::rom::Segment, pc::rom::ModelByte) ==
                   pc::rom::ModelAT;
  ProbeHardDrives();
  ScanPartitionTable(pc::drive::FirstHard);
  if constexpr (variant::Floppy) SettleDisplaySetting();
}

}  // namespace disk
