// OpenConsole and CloseConsole on the virtual PC (drvclone's variant): the
// machine state they borrow and give back, seen in the recorded traffic and
// the final machine.
#include <gtest/gtest.h>

#include "console/cursor.h"
#include "console/environment.h"
#include "console/window_stack.h"
#include "tests/console/console_scenario.h"

namespace console_test {
namespace {

// ---- Entries (run in the child; parameters are set before the run)

uint8_t ExitCodeParam;

void StartAndStop() {
  StartConsole();
  runtime::Stop(ExitCodeParam);
}

void JustExit() {
  machine::DosExit(0);
}

// Reports the vectors and break state while the console holds them.
void ReportWhileOpen() {
  StartConsole();
  const machine::FarPtr v1 = machine::DosGetVector(0x01);
  const machine::FarPtr v3 = machine::DosGetVector(0x03);
  Report(0, v1.offset);
  Report(1, v1.segment);
  Report(2, v3.offset);
  Report(3, v3.segment);
  Report(4, machine::DosGetBreak());
  runtime::Stop(0);
}

TEST(ConsoleSetup, VectorsAndBreakStateAreBorrowedAndGivenBack) {
  for (bool breakOn : {false, true}) {
    SCOPED_TRACE(breakOn ? "break on at start" : "break off at start");
    vpc::Config config;
    config.breakChecking = breakOn;
    const harness::Result before = harness::Run(config, JustExit);
    const harness::Result open = harness::Run(config, ReportWhileOpen);
    ASSERT_EQ(open.failure, "");
    ExitCodeParam = 0;
    const harness::Result r = harness::Run(config, StartAndStop);
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.exitCode, 0);

    // While open: both debug vectors at the bare IRET, checking off.
    const machine::FarPtr iret = machine::ReturnOnlyEntry();
    EXPECT_EQ(Reported(open, 0), iret.offset);
    EXPECT_EQ(Reported(open, 1), iret.segment);
    EXPECT_EQ(Reported(open, 2), iret.offset);
    EXPECT_EQ(Reported(open, 3), iret.segment);
    EXPECT_EQ(Reported(open, 4), 0);

    // 3300h, 3301h DL=0 at start; 3301h with the saved state at the end.
    const auto breaks = DosCalls(r, 0x33);
    ASSERT_GE(breaks.size(), 3u);
    EXPECT_EQ(breaks[0].in.al(), 0x00);
    EXPECT_EQ(breaks[1].in.ax, 0x3301);
    EXPECT_EQ(breaks[1].in.dl(), 0);
    EXPECT_EQ(breaks.back().in.ax, 0x3301);
    EXPECT_EQ(breaks.back().in.dl(), breakOn ? 1 : 0);
    EXPECT_EQ(r.state.breakChecking, breakOn);

    // Vectors: 1Bh kept and set, the trap's two kept and set; at the end
    // 1Bh, then 01h and 03h put back.
    std::vector<uint8_t> got, set;
    for (const vpc::Entry &e : DosCalls(r, 0x35)) got.push_back(e.in.al());
    for (const vpc::Entry &e : DosCalls(r, 0x25)) set.push_back(e.in.al());
    EXPECT_EQ(got, (std::vector<uint8_t>{0x1B, 0x01, 0x03}));
    EXPECT_EQ(set, (std::vector<uint8_t>{0x1B, 0x01, 0x03, 0x1B, 0x01, 0x03}));
    for (uint8_t v : {0x1B, 0x01, 0x03}) {
      SCOPED_TRACE(int(v));
      EXPECT_TRUE(r.Vector(v) == before.Vector(v));
    }
  }
}

// Ctrl-Break during a key wait: the two tones, and the program goes on.
void CtrlBreakDuringKeyWait() {
  StartConsole();
  Report(0, uint16_t(uint8_t(kit::ReadKey())));
  runtime::Stop(7);
}

TEST(ConsoleSetup, CtrlBreakSoundsTheTwoToneBeepAndTheProgramGoesOn) {
  vpc::Config config;
  config.keyScript = "{Ctrl-Break}x";
  const harness::Result r = harness::Run(config, CtrlBreakDuringKeyWait);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(Reported(r, 0), 'x');
  EXPECT_EQ(r.traffic.Count(vpc::Entry::Kind::CtrlBreak), 1u);
  const auto tones = r.traffic.Tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].divisor, 1193181 / 600);
  EXPECT_EQ(tones[0].lengthMs, 50u);
  EXPECT_EQ(tones[1].divisor, 1193181 / 400);
  EXPECT_EQ(tones[1].lengthMs, 120u);
  EXPECT_FALSE(r.state.speakerOn);
  // One control word: the second tone only changes the divisor.
  EXPECT_EQ(PortWrites(r, 0x43), (std::vector<uint16_t>{0xB6}));
  EXPECT_EQ(
      PortWrites(r, 0x42),
      (std::vector<uint16_t>{1988 & 0xFF, 1988 >> 8, 2982 & 0xFF, 2982 >> 8}));
}

// Takes the two keys waiting at start, leaves two typed ones unread.
void ReadTwoLeaveTwo() {
  StartConsole();
  kit::ReadKey();
  kit::ReadKey();
  while (!kit::KeyPressed()) {
  }
  for (int i = 0; i < 3; ++i) kit::KeyPressed();
  Report(0, machine::PeekWord(0x40, 0x1C));  // tail with the typed keys
  runtime::Stop(0);
}

TEST(ConsoleSetup, KeysWaitingAtStartWaitAgainAndTypedOnesAreGone) {
  vpc::Config config;
  config.waitingKeys = {0x1E61, 0x3062};  // a, b
  config.keyScript = "xy";
  const harness::Result before = harness::Run(config, JustExit);
  const harness::Result r = harness::Run(config, ReadTwoLeaveTwo);
  ASSERT_EQ(r.failure, "");
  const uint16_t head = before.DataWord(0x1A), tail = before.DataWord(0x1C);
  EXPECT_NE(Reported(r, 0), tail);  // x and y were in the buffer
  EXPECT_EQ(r.DataWord(0x1A), head);
  EXPECT_EQ(r.DataWord(0x1C), tail);
  EXPECT_EQ(r.DataWord(head), 0x1E61);
  EXPECT_EQ(r.DataWord(uint16_t(head + 2)), 0x3062);
  for (uint16_t at = 0x1E; at < 0x3E; ++at)
    EXPECT_EQ(r.DataByte(at), before.DataByte(at)) << at;
}

// The cursor shape: kept at start, hidden by a window, given back at the
// end; AL carries the video mode on EGA and VGA only.
struct ShapeCase {
  const char *name;
  vpc::DisplayClass display;
  uint8_t mode;
  uint8_t expectedAL;
};

class CursorShape : public testing::TestWithParam<ShapeCase> {};

void HideCursorAndStop() {
  StartConsole();
  console::CursorOff();
  runtime::Stop(0);
}

TEST_P(CursorShape, IsGivenBackAtTheEnd) {
  const ShapeCase &c = GetParam();
  vpc::Config config;
  config.video.display = c.display;
  config.video.mode = c.mode;
  config.video.cursorShape = 0x0B0C;
  const harness::Result r = harness::Run(config, HideCursorAndStop);
  ASSERT_EQ(r.failure, "");
  const auto sets = r.Calls(0x10, 0x01);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].in.cx, 0x0F00);
  EXPECT_EQ(sets[1].in.cx, 0x0B0C);
  for (const vpc::Entry &e : sets) EXPECT_EQ(e.in.al(), c.expectedAL);
  EXPECT_EQ(r.cursor().shape, 0x0B0C);
  const auto reads = r.Calls(0x10, 0x03);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.back().in.bh(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, CursorShape,
    testing::Values(ShapeCase{"Vga", vpc::DisplayClass::Vga, 3, 3},
                    ShapeCase{"Ega", vpc::DisplayClass::Ega, 3, 3},
                    ShapeCase{"Cga", vpc::DisplayClass::Cga, 3, 0},
                    ShapeCase{"Mda", vpc::DisplayClass::Mda, 7, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ConsoleSetup, BottomRowKeepsItsTextInLightGreyOnBlack) {
  vpc::Config config;
  config.video.screen = FilledScreen('.', 0x1E);
  const std::string text = "last line \x01\xB3 of the screen";
  for (size_t i = 0; i < text.size(); ++i)
    config.video.screen[(24 * 80 + i) * 2] = uint8_t(text[i]);
  ExitCodeParam = 0;
  const harness::Result r = harness::Run(config, StartAndStop);
  ASSERT_EQ(r.failure, "");
  for (int column = 1; column <= 80; ++column) {
    const uint8_t expected =
        column <= int(text.size()) ? uint8_t(text[column - 1]) : '.';
    EXPECT_EQ(r.Char(column, 25), expected) << column;
    EXPECT_EQ(r.Attr(column, 25), 0x07) << column;
    EXPECT_EQ(r.Attr(column, 24), 0x1E) << column;
  }
}

// The environment checks, reported while open and, by a handler installed
// before the console's (so it runs after CloseConsole), at the very end.
runtime::ExitHandler ReporterPrevious;
void ReportOpenModeAtTheEnd() {
  runtime::CurrentExitHandler = ReporterPrevious;
  Report(3, console::FileOpenMode);
}

void ReportEnvironment() {
  runtime::StartRuntime();
  ReporterPrevious = runtime::CurrentExitHandler;
  runtime::CurrentExitHandler = ReportOpenModeAtTheEnd;
  kit::StartKit();
  kit::StartMouse();
  console::OpenConsole();
  Report(0, console::WindowsEnhanced);
  Report(1, console::RunningUnderNT);
  Report(2, console::ChosenOpenMode);
  runtime::Stop(0);
}

struct EnvironmentCase {
  const char *name;
  uint8_t windowsAnswer, shareAnswer;
  const char *os;  // null: unset
  bool windowsEnhanced, underNT;
  uint8_t openMode;
};

class Environment : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(Environment, SettlesWindowsNTAndTheOpenMode) {
  const EnvironmentCase &c = GetParam();
  vpc::Config config;
  config.windowsAnswer = c.windowsAnswer;
  config.shareAnswer = c.shareAnswer;
  if (c.os) config.environment.push_back(std::string("OS=") + c.os);
  const harness::Result r = harness::Run(config, ReportEnvironment);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(Reported(r, 0), c.windowsEnhanced);
  EXPECT_EQ(Reported(r, 1), c.underNT);
  EXPECT_EQ(Reported(r, 2), c.openMode);
  EXPECT_EQ(Reported(r, 3), c.openMode);
  std::vector<uint16_t> multiplex;
  for (const vpc::Entry &e : r.Calls(0x2F)) multiplex.push_back(e.in.ax);
  EXPECT_EQ(multiplex, (std::vector<uint16_t>{0x1600, 0x1000}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Environment,
    testing::Values(
        EnvironmentCase{"PlainDos", 0x00, 0x00, nullptr, false, false, 0x02},
        EnvironmentCase{"EnhancedWindows", 0x04, 0x00, nullptr, true, false,
                        0x02},
        EnvironmentCase{"WindowsAnswering80h", 0x80, 0x00, nullptr, true, false,
                        0x02},
        EnvironmentCase{"Share", 0x00, 0xFF, nullptr, false, false, 0x42},
        EnvironmentCase{"ShareOtherAnswer", 0x00, 0x01, nullptr, false, false,
                        0x02},
        EnvironmentCase{"WindowsNT", 0x00, 0x00, "Windows_NT", false, true,
                        0x02},
        EnvironmentCase{"NTInsideAValue", 0x00, 0x00, "my-windows_nt-box",
                        false, true, 0x02},
        EnvironmentCase{"OtherOS", 0x00, 0x00, "WINDOWS_9X", false, false,
                        0x02},
        EnvironmentCase{"EmptyOS", 0x00, 0x00, "", false, false, 0x02}),
    [](const auto &info) { return std::string(info.param.name); });

// The window stack's heap: below 24048 free bytes the program ends at once
// with exit code 0, through the exit chain.
TEST(ConsoleSetup, TooLittleHeapForTheWindowStackEndsWithExitCodeZero) {
  struct Case {
    uint16_t heapParagraphs;
    int exitCode;
  };
  // The keyboard copy (32 bytes) takes two paragraphs and a control block
  // first, so 24048 bytes are left from 1506 paragraphs on.
  constexpr uint16_t JustEnough = 24048 / 16 + 3;
  const Case cases[] = {
      {0x0100, 0}, {JustEnough - 1, 0}, {JustEnough, 9}, {0x8C00, 9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.heapParagraphs);
    vpc::Config config;
    config.heapParagraphs = c.heapParagraphs;
    ExitCodeParam = 9;
    const harness::Result before = harness::Run(config, JustExit);
    const harness::Result r = harness::Run(config, StartAndStop);
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_TRUE(r.Vector(0x1B) == before.Vector(0x1B));
    EXPECT_EQ(r.Calls(0x10, 0x0E).size(), 0u);  // no message
  }
}

// A run-time error ends through the chain with its number as exit code and
// no message in drvclone.
void RunErrorAfterStart() {
  StartConsole();
  runtime::RunError(201);
}

TEST(ConsoleSetup, RunTimeErrorMessageIsSuppressed) {
  const harness::Result r = harness::Run(vpc::Config{}, RunErrorAfterStart);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 201);
  EXPECT_EQ(r.Calls(0x10, 0x0E).size(), 0u);
}

// With a mouse: a fresh reset and every event at start; events off at the
// end.
TEST(ConsoleSetup, MouseEventsAreOnDuringTheRunAndOffAfterIt) {
  vpc::Config config;
  config.mouse.present = true;
  ExitCodeParam = 0;
  const harness::Result r = harness::Run(config, StartAndStop);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.Calls(0x33, -1).empty(), false);
  std::vector<uint16_t> functions, masks;
  for (const vpc::Entry &e : r.Calls(0x33)) {
    functions.push_back(e.in.ax);
    if (e.in.ax == 0x0C) masks.push_back(e.in.cx);
  }
  // Kit's detection, the console's reset, then events on; at the end the
  // console switches them off and the mouse services once more.
  ASSERT_GE(functions.size(), 3u);
  EXPECT_EQ(functions[0], 0x00);
  EXPECT_EQ(functions[1], 0x00);
  EXPECT_EQ(functions[2], 0x0C);
  ASSERT_GE(masks.size(), 2u);
  EXPECT_EQ(masks[0], 0x7F);
  EXPECT_EQ(masks[1], 0x00);
  EXPECT_EQ(r.state.mouseEventMask, 0);
}

}  // namespace
}  // namespace console_test
