// PASSCOST.COM: what the clone pass costs a sector on a PC, against a floor
// loop that asks of the firmware and the keyboard exactly what the pass
// must (the geometry query and the transfer on each drive, one key poll)
// and does nothing else. It runs under DOS: DOSBox's, or ours on QEMU
// (through tools/on-pc); drive 80h is the source, 81h the target, and the
// whole of 80h is visited. The clone pass is the program's own
// (cloner/clone_pass.cpp, with the kit and the disk services as
// DRVCLONE.COM links them), in copy mode in the program's text window.
// Then parts of the pass's sector, each alone over the first 10 cylinders.
//
// Each phase is timed with timer channel 0 (1.193182 MHz) and the
// firmware's tick count; under QEMU -icount the timer runs on instruction
// counts. The DOS has booted and loaded the program before the first
// phase starts. One line per phase goes to RESULT.TXT in the current
// directory, written after the phase's end:
//   phase NAME sectors N counts T
// where T is in timer counts (838.1 ns each).
#include <cstdint>

#include "cloner/clone_pass.h"
#include "cloner/cloner_state.h"
#include "console/environment.h"
#include "disk/disk_state.h"
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "disk/machine/program_main.h"
#include "disk/sector_io.h"
#include "kit/kit.h"
#include "runtime/bstring.h"
#include "runtime/runtime.h"

// The console's flags the disk services read: no Windows, no Windows NT.
namespace console {
bool RunningUnderNT = false;
bool WindowsEnhanced = false;
}  // namespace console

namespace {

// Timer channel 0 and the interrupt controller, for the clock only.
constexpr uint16_t Channel0Port = 0x40;
constexpr uint8_t LatchChannel0 = 0x00;
constexpr uint8_t Channel0RateGenerator = 0x34;  // low then high, mode 2
constexpr uint8_t Channel0SquareWave = 0x36;     // the firmware's mode 3
constexpr uint16_t PicCommandPort = 0x20;
constexpr uint8_t ReadRequests = 0x0A;
constexpr uint8_t TimerRequest = 0x01;

constexpr char ResultFile[] = "RESULT.TXT";
constexpr uint8_t ExitNoFile = 2;

// ---- The clock

// Mode 2 counts down by one per input clock from 65536, so a read is the
// time since the last tick; the firmware's mode 3 counts by two.
void StartClock() {
  machine::PortOut(pc::timer::ControlPort, Channel0RateGenerator);
  machine::PortOut(Channel0Port, 0);
  machine::PortOut(Channel0Port, 0);
}

void StopClock() {
  machine::PortOut(pc::timer::ControlPort, Channel0SquareWave);
  machine::PortOut(Channel0Port, 0);
  machine::PortOut(Channel0Port, 0);
}

uint32_t Ticks() {
  return uint32_t(machine::PeekWord(pc::bda::Segment, pc::bda::Ticks)) |
         uint32_t(machine::PeekWord(pc::bda::Segment, pc::bda::Ticks + 2))
             << 16;
}

// Timer counts since midnight. With interrupts off, a tick whose interrupt
// is still pending is counted when the latched count shows the wrap.
uint32_t Now() {
  asm volatile("cli");
  machine::PortOut(pc::timer::ControlPort, LatchChannel0);
  const uint8_t low = machine::PortIn(Channel0Port);
  const uint8_t high = machine::PortIn(Channel0Port);
  uint32_t ticks = Ticks();
  machine::PortOut(PicCommandPort, ReadRequests);
  const bool pending = machine::PortIn(PicCommandPort) & TimerRequest;
  asm volatile("sti");
  const uint16_t elapsed = uint16_t(0 - (high << 8 | low));
  if (pending && elapsed < 0x8000) ++ticks;
  return ticks * 65536 + elapsed;
}

// ---- The report

uint16_t Result;  // RESULT.TXT's handle

void Put(const char *text) {
  uint16_t length = 0;
  while (text[length]) ++length;
  machine::DosWrite(Result, text, length);
}

void PutNumber(uint32_t value) {
  char digits[11];
  runtime::FormatUnsigned(digits, value);
  Put(digits);
}

void Report(const char *phase, uint32_t sectors, uint32_t counts) {
  Put("phase ");
  Put(phase);
  Put(" sectors ");
  PutNumber(sectors);
  Put(" counts ");
  PutNumber(counts);
  Put("\r\n");
}

// ---- The phases

uint32_t Sectors(uint16_t cylinders) {
  const disk::DriveGeometry &g = cloner::GeometryOf(cloner::SourceDrive);
  return uint32_t(cylinders) * g.heads * g.sectors;
}

// Calls step(c, h, s) for every sector of the first cylinders of the
// source, in the pass's order, and reports the time it took.
template <typename Step>
void Time(const char *phase, uint16_t cylinders, Step step) {
  const disk::DriveGeometry &g = cloner::GeometryOf(cloner::SourceDrive);
  const uint32_t start = Now();
  for (uint16_t c = 0; c < cylinders; ++c)
    for (uint16_t h = 0; h < g.heads; ++h)
      for (uint16_t s = 1; s <= g.sectors; ++s) step(c, h, s);
  Report(phase, Sectors(cylinders), Now() - start);
}

uint8_t Buffer[512];

uint16_t PackCX(uint16_t c, uint16_t s) {
  return uint16_t((c & 0xFF) << 8 | (c >> 8) << 6 | s);
}

// What the pass must ask of the firmware and the keyboard, and no more; kept
// a function of its own, for the trace profile.
[[gnu::noinline]] void FloorSector(uint16_t c, uint16_t h, uint16_t s) {
  const uint16_t cx = PackCX(c, s);
  machine::DiskGetParams(cloner::SourceDrive, 0, 0);
  machine::DiskTransfer(0x02, 1, cx, uint8_t(h), cloner::SourceDrive, Buffer);
  machine::DiskGetParams(cloner::TargetDrive, 0, 0);
  machine::DiskTransfer(0x03, 1, cx, uint8_t(h), cloner::TargetDrive, Buffer);
  machine::KeyCheck();
}

// The parts of the pass's sector, one at a time, over a few cylinders.
void DiskPart(uint16_t c, uint16_t h, uint16_t s) {
  disk::DiskIO('R', cloner::SourceDrive, h, c, s, 1);
  disk::DiskIO('W', cloner::TargetDrive, h, c, s, 1);
}

runtime::BString Text;

// The whole console side of a sector: the progress text built and written,
// the clear to the line's end and the carriage return, so that the next
// text starts where this one did.
void ConsolePart(uint16_t c, uint16_t h, uint16_t s) {
  runtime::Assign(Text, "Copying cylinder ");
  runtime::AppendNumber(Text, c);
  runtime::AppendLiteral(Text, ", head ");
  runtime::AppendNumber(Text, h);
  runtime::AppendLiteral(Text, ", sector ");
  runtime::AppendNumber(Text, s);
  kit::WriteString(Text);
  kit::ClearToEol();
  kit::WriteChar(kit::CarriageReturn);
}

void LineEndPart(uint16_t, uint16_t, uint16_t) {
  kit::ClearToEol();
  kit::WriteChar(kit::CarriageReturn);
}

void KeyPart(uint16_t, uint16_t, uint16_t) {
  if (kit::KeyPressed()) kit::ReadKey();
}

void CursorPart(uint16_t c, uint16_t, uint16_t s) {
  machine::VideoSetCursorPos(0, uint8_t(c & 15), uint8_t(s & 63));
}

void SetUpPass() {
  disk::PlaceSectorBuffer();
  kit::StartKit();
  kit::SetWindow(4, 7, 80, 25);
  kit::ClearWindow();
  kit::CurrentAttr = 0x0F;
  cloner::CopyMode = true;
  cloner::SourceDrive = disk::FirstHardDrive;
  cloner::TargetDrive = disk::FirstHardDrive + 1;
  for (uint8_t i = 0; i < 2; ++i) {
    disk::GetDriveParams(uint8_t(disk::FirstHardDrive + i));
    cloner::GeometryTable[i] = {disk::CurCylinders, disk::CurHeads,
                                disk::CurSectors};
  }
  cloner::FirstCylinder = 0;
  cloner::LastCylinder = uint16_t(cloner::GeometryTable[0].cylinders - 1);
  disk::DirectIOAllowed = false;
  // Our DOS reports the first look at an empty keyboard, with the screen:
  // here, before the clock, and not in the first phase.
  if (kit::KeyPressed()) kit::ReadKey();
}

// The floor loop and the pass take turns, a cylinder each and each first
// every other cylinder, so that both meet the same host (QEMU's disk
// requests complete on host threads: the firmware's status polls vary with
// the host's load). Each ClonePass call covers one cylinder and ends with
// its summary, a few instructions a sector.
void FloorAgainstPass(uint16_t cylinders) {
  const disk::DriveGeometry &g = cloner::GeometryOf(cloner::SourceDrive);
  uint32_t floor = 0, pass = 0;
  for (uint16_t c = 0; c < cylinders; ++c) {
    for (uint8_t turn = 0; turn < 2; ++turn) {
      const uint32_t start = Now();
      if (turn == (c & 1)) {
        for (uint16_t h = 0; h < g.heads; ++h)
          for (uint16_t s = 1; s <= g.sectors; ++s) FloorSector(c, h, s);
        floor += Now() - start;
      } else {
        cloner::FirstCylinder = cloner::LastCylinder = c;
        cloner::ClonePass();
        pass += Now() - start;
      }
    }
  }
  Report("floor", Sectors(cylinders), floor);
  Report("pass", Sectors(cylinders), pass);
}

}  // namespace

void ProgramMain() {
  const machine::DosResult created = machine::DosCreate(ResultFile, 0);
  if (created.carry) machine::DosExit(ExitNoFile);
  Result = created.ax;
  SetUpPass();
  const uint16_t cylinders = cloner::GeometryTable[0].cylinders;
  const uint16_t few = cylinders < 10 ? cylinders : 10;
  StartClock();
  FloorAgainstPass(cylinders);
  Time("diskio", few, DiskPart);
  Time("console", few, ConsolePart);
  Time("lineend", few, LineEndPart);
  Time("keypoll", few, KeyPart);
  Time("cursor", few, CursorPart);
  StopClock();
  Put("done\r\n");
  machine::DosClose(Result);
  machine::DosExit(0);
}
