// The machine as the program finds it: the address space's layout, DOS's
// answers, video, mouse, multiplex, CMOS, the port bus and traffic settings.
#include "disk/machine/machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/harness.h"
#include "vpc/host_hooks.h"

namespace {

// Boots machines from hand-set configurations and checks that registers, memory, ports and
// recorded traffic show a program what was configured. The machine calls take no machine as an
// argument, so a test fills its vpc::Config and constructs harness::Machine before it makes them.
// Results are then compared through a second route where there is one, such as the firmware data
// area, vpc::CurrentState or the traffic log. The string reader moves the caller's offset past the
// terminating zero, which lets the environment test walk the block string by string.
std::string FarString(uint16_t segment, uint16_t &offset) {
  std::string s;
  while (char c = char(machine::PeekByte(segment, offset++))) s += c;
  return s;
}

TEST(AddressSpace, EnvironmentPathAndCommandTailAsDosLeavesThem) {
  vpc::Config config;
  config.environment = {"COMSPEC=C:\\COMMAND.COM", "OS=Windows_NT"};
  config.programPath = "C:\\TOOLS\\DRVCLONE.COM";
  config.commandTail = " /LCD";
  harness::Machine m(config);
  const uint16_t psp = machine::DosGetPsp();
  const uint16_t env = machine::PeekWord(psp, 0x2C);
  // One offset serves the whole walk: after the second string it stands on the extra zero that
  // closes the list.
  uint16_t at = 0;
  EXPECT_EQ(FarString(env, at), "COMSPEC=C:\\COMMAND.COM");
  EXPECT_EQ(FarString(env, at), "OS=Windows_NT");
  EXPECT_EQ(machine::PeekByte(env, at++), 0);  // the double zero
  // Behind the list DOS puts a word with the number of strings that follow, here 1, and then the
  // program's full path.
  EXPECT_EQ(machine::PeekWord(env, at), 1);
  at += 2;
  EXPECT_EQ(FarString(env, at), "C:\\TOOLS\\DRVCLONE.COM");
  // The length byte counts the 5 characters of the tail but not the carriage return behind them,
  // so the copy takes 6.
  EXPECT_EQ(machine::PeekByte(psp, 0x80), 5);
  std::vector<char> tail(6);
  machine::CopyFromFar(tail.data(), psp, 0x81, 6);
  EXPECT_EQ(std::string(tail.data(), 6), " /LCD\r");
}

TEST(AddressSpace, VectorsModelByteAndDataArea) {
  vpc::Config config;
  config.modelByte = 0xFE;
  harness::Machine m(config);
  EXPECT_EQ(machine::PeekByte(0xF000, 0xFFFE), 0xFE);
  const machine::FarPtr v1B = machine::DosGetVector(0x1B);
  const machine::FarPtr v23 = machine::DosGetVector(0x23);
  EXPECT_EQ(v1B.segment, 0xF000);
  EXPECT_EQ(v23.segment, 0xF000);
  EXPECT_NE(v1B, v23);
  // The keyboard buffer's start and end offsets, then the colour CRT controller's port and the
  // number of the last row, 24 on a 25-line screen.
  EXPECT_EQ(machine::PeekWord(0x40, 0x80), 0x1E);
  EXPECT_EQ(machine::PeekWord(0x40, 0x82), 0x3E);
  EXPECT_EQ(machine::PeekWord(0x40, 0x63), 0x3D4);
  EXPECT_EQ(machine::PeekByte(0x40, 0x84), 24);
  // A vector takes 4 bytes, offset word first, so 1Bh lies at 1Bh * 4 = 6Ch and its segment at
  // 6Eh.
  machine::DosSetVector(0x1B, {0x1234, 0x5678});
  EXPECT_EQ(machine::PeekWord(0, 0x6C), 0x1234);
  EXPECT_EQ(machine::PeekWord(0, 0x6E), 0x5678);
  EXPECT_EQ(machine::DosGetVector(0x1B), (machine::FarPtr{0x1234, 0x5678}));
}

TEST(Dos, VersionBreakStateAndRemoteDrives) {
  vpc::Config config;
  config.dosMajor = 5;
  config.dosMinor = 0;
  config.breakChecking = true;
  config.remoteDrives = {5};
  harness::Machine m(config);
  EXPECT_EQ(machine::DosGetVersion().al, 5);
  EXPECT_EQ(machine::DosGetVersion().ah, 0);
  EXPECT_EQ(machine::DosGetBreak(), 1);
  machine::DosSetBreak(0);
  EXPECT_EQ(machine::DosGetBreak(), 0);
  EXPECT_FALSE(vpc::CurrentState().breakChecking);
  // Bit 12 of dx marks a remote drive. Drive 3 is valid and local, 5 was configured as remote, and
  // 9 is refused with carry set and error 0Fh, invalid drive.
  const machine::DosIoctlRegs c = machine::DosIsDriveRemote(3);
  EXPECT_FALSE(c.carry);
  EXPECT_EQ(c.dx & 0x1000, 0);
  EXPECT_EQ(machine::DosIsDriveRemote(5).dx & 0x1000, 0x1000);
  const machine::DosIoctlRegs bad = machine::DosIsDriveRemote(9);
  EXPECT_TRUE(bad.carry);
  EXPECT_EQ(bad.ax, 0x0F);
}

TEST(Dos, DefaultVersionIs622) {
  harness::Machine m(vpc::Config{});
  EXPECT_EQ(machine::DosGetVersion().al, 6);
  EXPECT_EQ(machine::DosGetVersion().ah, 22);
}

TEST(Dos, ExitEndsTheRunWithItsCode) {
  harness::Machine m(vpc::Config{});
  // DosExit leaves by throwing, and an empty failure marks a normal exit. The machine is declared
  // outside the try so that its traffic can still be read afterwards.
  try {
    machine::DosExit(9);
  } catch (const harness::Ended &e) {
    EXPECT_EQ(e.exitCode, 9);
    EXPECT_EQ(e.failure, "");
  }
  const auto exits = m.traffic().Of(vpc::Entry::Kind::Exit);
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].value, 9);
}

// An answer of 0 leaves ax as it was; another value replaces al only, so 1600h with answer 3 gives
// 1603h.
struct MultiplexCase {
  uint8_t windows, share;
  uint16_t ax, expected;
};

class Multiplex : public testing::TestWithParam<MultiplexCase> {};

TEST_P(Multiplex, AnswersAsConfiguredOrLeavesAx) {
  const MultiplexCase &c = GetParam();
  vpc::Config config;
  config.windowsAnswer = c.windows;
  config.shareAnswer = c.share;
  harness::Machine m(config);
  EXPECT_EQ(machine::Multiplex(c.ax), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, Multiplex,
                         testing::Values(MultiplexCase{0, 0, 0x1600, 0x1600},
                                         MultiplexCase{3, 0, 0x1600, 0x1603},
                                         MultiplexCase{0x80, 0, 0x1600, 0x1680},
                                         MultiplexCase{0, 0, 0x1000, 0x1000},
                                         MultiplexCase{0, 0xFF, 0x1000, 0x10FF},
                                         MultiplexCase{3, 0xFF, 0x4300,
                                                       0x4300}));

// dccAl is 1Ah where the adapter supports the display combination call; elsewhere dccBl is not
// compared. An egaBl of 10h is the value passed in, left unchanged by an adapter that does not
// know the EGA call.
struct DisplayCase {
  vpc::DisplayClass display;
  uint8_t mode;
  uint8_t dccAl, dccBl;  // 1A00h
  uint8_t egaBl;         // 12h BL=10h
};

class Display : public testing::TestWithParam<DisplayCase> {};

TEST_P(Display, IdentifiesItselfAsItsAdapterDoes) {
  const DisplayCase &c = GetParam();
  vpc::Config config;
  config.video.display = c.display;
  config.video.mode = c.mode;
  harness::Machine m(config);
  const machine::DisplayCombinationRegs dcc =
      machine::VideoGetDisplayCombination();
  EXPECT_EQ(dcc.al, c.dccAl);
  if (c.dccAl == 0x1A) {
    EXPECT_EQ(dcc.bl, c.dccBl);
  }
  EXPECT_EQ(machine::VideoGetEgaInfo(), c.egaBl);
  EXPECT_EQ(machine::VideoGetMode().al, c.mode);
  EXPECT_EQ(machine::VideoGetMode().ah, 80);
}

// A VGA reports 08h in colour mode 3 and 07h in monochrome mode 7. The MCGA answers the
// combination call but not the EGA one, and the EGA the other way round, so it takes both calls to
// tell the adapters apart.
INSTANTIATE_TEST_SUITE_P(
    Adapters, Display,
    testing::Values(DisplayCase{vpc::DisplayClass::Vga, 3, 0x1A, 0x08, 0x03},
                    DisplayCase{vpc::DisplayClass::Vga, 7, 0x1A, 0x07, 0x03},
                    DisplayCase{vpc::DisplayClass::Mcga, 3, 0x1A, 0x0C, 0x10},
                    DisplayCase{vpc::DisplayClass::Ega, 3, 0x00, 0, 0x03},
                    DisplayCase{vpc::DisplayClass::Cga, 3, 0x00, 0, 0x10},
                    DisplayCase{vpc::DisplayClass::Mda, 7, 0x00, 0, 0x10}));

TEST(Video, CursorShapeAndPositionLiveInTheDataArea) {
  vpc::Config config;
  config.video.cursorShape = 0x0B0C;
  config.video.cursorRow = 4;
  config.video.cursorColumn = 9;
  harness::Machine m(config);
  machine::CursorRegs c = machine::VideoGetCursor(0);
  EXPECT_EQ(c.ch, 0x0B);
  EXPECT_EQ(c.cl, 0x0C);
  EXPECT_EQ(c.dh, 4);
  EXPECT_EQ(c.dl, 9);
  machine::VideoSetCursorShape(3, 0x0F, 0x00);
  machine::VideoSetCursorPos(0, 24, 79);
  EXPECT_EQ(machine::PeekWord(0x40, 0x60), 0x0F00);
  EXPECT_EQ(machine::PeekWord(0x40, 0x50), 0x184F);
  c = machine::VideoGetCursor(0);
  EXPECT_EQ(c.ch, 0x0F);
  EXPECT_EQ(c.dh, 24);
}

TEST(Video, TeletypeBellIsRecordedAndTextWrittenAtTheCursor) {
  harness::Machine m(vpc::Config{});
  machine::VideoTeletype(0x07, 0);
  machine::VideoTeletype('A', 0);
  EXPECT_EQ(m.traffic().Count(vpc::Entry::Kind::Bell), 1u);
  EXPECT_EQ(machine::PeekByte(0xB800, 0), 'A');
  // The column is 1 after two calls: the bell does not move the cursor.
  EXPECT_EQ(machine::PeekWord(0x40, 0x50), 0x0001);
}

// The front end hears the bell through its hook, with traffic off.
TEST(Video, TeletypeBellReachesTheBellHook) {
  vpc::Config config;
  config.recordTraffic = false;
  harness::Machine m(config);
  // Static so that the hook's lambda can reach it without a capture.
  static int bells;
  bells = 0;
  vpc::HostHooks hooks = vpc::CurrentHostHooks();
  hooks.bell = [] { ++bells; };
  vpc::SetHostHooks(hooks);
  machine::VideoTeletype(0x07, 0);
  machine::VideoTeletype('B', 0);
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(m.traffic().Count(vpc::Entry::Kind::Bell), 0u);
}

TEST(Video, GlyphLoadIsRecordedOnEgaAndVgaOnly) {
  const uint8_t table[2 * 16] = {0x00, 0x00, 0x63, 0x63, 0x7F};
  for (vpc::DisplayClass d : {vpc::DisplayClass::Vga, vpc::DisplayClass::Cga}) {
    vpc::Config config;
    config.video.display = d;
    harness::Machine m(config);
    machine::VideoLoadUserFont(table, 2, 0x80, 16, 0);
    const auto &loads = vpc::LoadedGlyphs();
    if (d == vpc::DisplayClass::Cga) {
      EXPECT_TRUE(loads.empty());
      continue;
    }
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].count, 2);
    EXPECT_EQ(loads[0].firstCode, 0x80);
    EXPECT_EQ(loads[0].bytesPerGlyph, 16);
    EXPECT_EQ(loads[0].block, 0);
    EXPECT_EQ(loads[0].patterns,
              std::vector<uint8_t>(table, table + sizeof table));
  }
}

// Characters become cells sixteen at a time, in blocks of 128 where the
// cells wrap at the end of the segment: lengths at and around those edges,
// in one piece and wrapping, each leaving the cells beside it as they were.
TEST(FarMemory, CharactersBecomeCellsOfOneAttribute) {
  for (uint16_t count : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 127, 128, 129, 300})
    for (uint16_t offset : {0x0102, 0xFFF0}) {
      harness::Machine m(vpc::Config{});
      const uint16_t segment = 0x2000;
      // Marks count + 2 cells, from one before the text to one after it. At FFF0h eight cells fit
      // before the segment ends and the ninth is at 0000h; the uint16_t casts make the address
      // wrap the same way.
      for (uint16_t i = 0; i < count + 2; ++i)
        machine::PokeWord(segment, uint16_t(offset - 2 + 2 * i), 0x5A5A);
      std::string chars;
      // Codes run from 20h to FFh and start over at i = 224. Those above 7Fh can be negative as
      // char, and without the cast to uint8_t in the comparison their sign bits would overwrite
      // the attribute 9Eh.
      for (uint16_t i = 0; i < count; ++i) chars += char(0x20 + i % 0xE0);
      machine::CopyCharsToFar(segment, offset, chars.data(), count, 0x9E);
      EXPECT_EQ(machine::PeekWord(segment, uint16_t(offset - 2)), 0x5A5A);
      for (uint16_t i = 0; i < count; ++i)
        ASSERT_EQ(machine::PeekWord(segment, uint16_t(offset + 2 * i)),
                  0x9E00 | uint8_t(chars[i]))
            << count << " characters at " << offset << ", cell " << i;
      EXPECT_EQ(machine::PeekWord(segment, uint16_t(offset + 2 * count)),
                0x5A5A)
          << count;
    }
}

TEST(Video, MonochromeTextIsAtB000) {
  vpc::Config config;
  config.video.mode = 7;
  config.video.display = vpc::DisplayClass::Mda;
  config.video.screen = {'M', 0x07};
  harness::Machine m(config);
  EXPECT_EQ(machine::PeekByte(0xB000, 0), 'M');
  EXPECT_EQ(machine::PeekWord(0x40, 0x63), 0x3B4);
}

void NoMouseEvent(uint16_t, uint16_t, uint16_t, uint16_t) {}

TEST(Mouse, ResetShowHideAndHandler) {
  vpc::Config config;
  config.mouse.present = true;
  config.mouse.buttons = 3;
  harness::Machine m(config);
  const machine::MouseResetRegs r = machine::MouseReset();
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 3);
  machine::MouseShowCursor();
  EXPECT_EQ(vpc::CurrentState().mouseCursorLevel, 0);
  machine::MouseShowCursor();  // the counter stops at shown
  // The level goes 0, 0, -1. Had the second show counted up to 1, this single hide would leave it
  // at 0, still shown.
  machine::MouseHideCursor();
  EXPECT_EQ(vpc::CurrentState().mouseCursorLevel, -1);
  machine::MouseSetEventHandler(0x7F, NoMouseEvent);
  EXPECT_EQ(vpc::CurrentState().mouseEventMask, 0x7F);
  EXPECT_TRUE(vpc::CurrentState().mouseHandlerInstalled);
  machine::MouseSetEventHandler(0, nullptr);
  EXPECT_FALSE(vpc::CurrentState().mouseHandlerInstalled);
}

TEST(Mouse, AbsentDriverAnswersNothing) {
  harness::Machine m(vpc::Config{});
  EXPECT_EQ(machine::MouseReset().ax, 0);
  machine::MouseSetEventHandler(0x7F, NoMouseEvent);
  EXPECT_FALSE(vpc::CurrentState().mouseHandlerInstalled);
}

TEST(Ports, CmosRegistersAndTheEmptyBus) {
  vpc::Config config;
  config.hardDiskTypes = 0xF0;
  harness::Machine m(config);
  // Port 70h selects a CMOS register and 71h reads it. Bit 7 of the index is not part of the
  // register number, so 92h selects 12h as well.
  machine::PortOut(0x70, 0x12);
  EXPECT_EQ(machine::PortIn(0x71), 0xF0);
  machine::PortOut(0x70, 0x80 | 0x12);  // NMI mask bit set
  EXPECT_EQ(machine::PortIn(0x71), 0xF0);
  // No device answers at these ports, so all bits read as 1: FFh for a byte, FFFFh for a word.
  EXPECT_EQ(machine::PortIn(0x1F7), 0xFF);
  EXPECT_EQ(machine::PortInWord(0x1F0), 0xFFFF);
  const auto status = m.traffic().Ports(0x1F7);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].kind, vpc::Entry::Kind::PortIn);
  EXPECT_EQ(status[0].value, 0xFF);
  EXPECT_EQ(m.traffic().Ports(0x70).size(), 2u);
}

TEST(Traffic, RecordingCanBeSwitchedOffOrCapped) {
  vpc::Config off;
  off.recordTraffic = false;
  {
    harness::Machine m(off);
    machine::DosGetVersion();
    machine::PortIn(0x61);
    EXPECT_TRUE(m.traffic().entries.empty());
  }
  vpc::Config capped;
  capped.trafficLimit = 2;
  harness::Machine m(capped);
  for (int i = 0; i < 5; ++i) machine::DosGetVersion();
  // Five calls against a limit of 2 keep two entries; the other 3 are only counted.
  EXPECT_EQ(m.traffic().entries.size(), 2u);
  EXPECT_EQ(m.traffic().dropped, 3u);
}

TEST(Traffic, CallsCarryTheirRegisters) {
  harness::Machine m(vpc::Config{});
  machine::DosAllocate(0x0010);
  // Calls selects by interrupt and ah, so the request for 10h paragraphs (256 bytes) is found
  // under 48h and nothing under 49h.
  const auto calls = m.traffic().Calls(0x21, 0x48);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].in.ax, 0x4800);
  EXPECT_EQ(calls[0].in.bx, 0x0010);
  EXPECT_FALSE(calls[0].out.carry);
  EXPECT_TRUE(m.traffic().Calls(0x21, 0x49).empty());
}

}  // namespace
