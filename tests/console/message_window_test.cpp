// The message window of drvclone's console services and the census's DOS
// version gate that shows it. The screen while a window waits for a key is
// taken from a run whose key script runs out there: the harness then hands
// back the machine as it stands in the wait.
#include "console/message_window.h"

#include <gtest/gtest.h>

#include "console/palette.h"
#include "disk/census.h"
#include "tests/console/console_scenario.h"

namespace console_test {
namespace {

// The cells of a waiting window, from the columns its case gives: the box,
// the text, the prompt (0: none) and the shadow's right edge.
struct Layout {
  int boxLeft, boxRight, textLeft, promptLeft;
  std::string text;
};

constexpr int Row = 9;
constexpr uint8_t FrameAttr = 13 + 16 * 5, TextAttr = 15 + 16 * 5;
constexpr char Prompt[] = " Press a key to continue ";

struct Cell {
  uint8_t c, a;
};
using Screen = std::vector<std::vector<Cell>>;  // [row][column], 1-based

Screen Expected(const Layout &l) {
  Screen s(26, std::vector<Cell>(81, Cell{'.', 0x07}));
  for (int y = Row - 1; y <= Row + 1; ++y)
    for (int x = l.boxLeft; x <= l.boxRight; ++x) s[y][x] = {' ', FrameAttr};
  const int fl = l.boxLeft + 1, fr = l.boxRight - 1;
  for (int x = fl; x <= fr; ++x) {
    s[Row - 1][x].c = 0xC4;
    s[Row + 1][x].c = 0xC4;
  }
  s[Row][fl].c = s[Row][fr].c = 0xB3;
  s[Row - 1][fl].c = 0xDA;
  s[Row - 1][fr].c = 0xBF;
  s[Row + 1][fl].c = 0xC0;
  s[Row + 1][fr].c = 0xD9;
  // The shadow: two columns right of the box and the row below it.
  for (int x = l.boxLeft + 3; x <= l.boxRight + 2; ++x) s[Row + 2][x].a = 0x07;
  for (int y = Row; y <= Row + 1; ++y)
    for (int x = l.boxRight + 1; x <= l.boxRight + 2; ++x) s[y][x].a = 0x07;
  for (size_t i = 0; i < l.text.size(); ++i)
    s[Row][l.textLeft + int(i)] = {uint8_t(l.text[i]), TextAttr};
  if (l.promptLeft)
    for (int i = 0; i < 25; ++i)
      s[Row + 1][l.promptLeft + i] = {uint8_t(Prompt[i]), FrameAttr};
  return s;
}

void ExpectScreen(const harness::Result &r, const Screen &s) {
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      SCOPED_TRACE(testing::Message() << "column " << x << " row " << y);
      ASSERT_EQ(r.Char(x, y), s[y][x].c);
      ASSERT_EQ(r.Attr(x, y), s[y][x].a);
    }
}

std::string TextParam;
int16_t TimeoutParam;

void ShowMessage() {
  StartConsole();
  runtime::BString text;
  runtime::Assign(text, TextParam.c_str());
  kit::GotoXY(3, 4);
  const uint16_t key = console::MessageWindow(
      text, Row, console::palLightMagenta, 15, 5, TimeoutParam);
  Report(0, key);
  Report(1, uint16_t(kit::WhereX() << 8 | kit::WhereY()));
  Report(2, kit::CurrentAttr);
  machine::DosExit(0);
}

std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char('A' + i % 26);
  return s;
}

struct WindowCase {
  const char *name;
  std::string text;
  Layout layout;
};

class MessageWindowScreen : public testing::TestWithParam<WindowCase> {};

TEST_P(MessageWindowScreen, WaitingWindowCellByCell) {
  const WindowCase &c = GetParam();
  vpc::Config config;
  config.video.screen = FilledScreen();
  TextParam = c.text;
  TimeoutParam = 5000;
  const harness::Result r = harness::Run(config, ShowMessage);
  ASSERT_NE(r.failure, "");  // the key script ran out in the window's wait
  ExpectScreen(r, Expected(c.layout));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MessageWindowScreen,
    testing::Values(
        // x = 25: box 23 to 59, text 26 to 56, prompt 30 to 54.
        WindowCase{"ThirtyOne", Letters(31), {23, 59, 26, 30, Letters(31)}},
        // x = 7: box 5 to 77, text 8 to 74, prompt 30 to 54.
        WindowCase{"SixtySeven", Letters(67), {5, 77, 8, 30, Letters(67)}},
        // Cut to its first 67 characters.
        WindowCase{"Seventy", Letters(70), {5, 77, 8, 30, Letters(67)}},
        // x = 35: box 33 to 48; the prompt, 29 to 53, sticks out both sides.
        WindowCase{"ShorterThanThePrompt",
                   "Ten chars!",
                   {33, 48, 36, 29, "Ten chars!"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MessageWindow, KeyClosesItAndEverythingIsAsBefore) {
  vpc::Config config;
  config.video.screen = FilledScreen('.', 0x07);
  config.waitingKeys = {0x1E61};  // typed before: flushed, not the answer
  // Held back past the flush at the start, which would drop it.
  config.keyScript = "{Wait 5}b";
  TextParam = "Disk error.";
  TimeoutParam = 5000;
  const harness::Result r = harness::Run(config, ShowMessage);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(Reported(r, 0), 0x3062);
  EXPECT_EQ(Reported(r, 1), 3 << 8 | 4);
  EXPECT_EQ(Reported(r, 2), 0x17);                // palTextFore on palTextBack
  EXPECT_EQ(r.DataWord(0x1A), r.DataWord(0x1C));  // nothing left waiting
  EXPECT_EQ(r.cursor().shape, 0x0F00);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(r.Char(x, y), '.') << x << " " << y;
      ASSERT_EQ(r.Attr(x, y), 0x07) << x << " " << y;
    }
}

TEST(MessageWindow, MouseButtonClosesItWithTheButtonsKeyWord) {
  vpc::Config config;
  config.mouse.present = true;
  config.keyScript = "{Wait 5}{Click}";
  TextParam = "Click.";
  TimeoutParam = 5000;
  const harness::Result r = harness::Run(config, ShowMessage);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(Reported(r, 0), kit::LeftButtonKey);
}

// Timeouts below 5000 wait in steps of 100 ms while 100 x steps <= timeout.
struct TimeoutCase {
  int16_t timeout;
  size_t steps;
};

class MessageWindowTimeout : public testing::TestWithParam<TimeoutCase> {};

TEST_P(MessageWindowTimeout, StepsOfOneHundredMsThenFFFFh) {
  const TimeoutCase &c = GetParam();
  TextParam = "Wait.";
  TimeoutParam = c.timeout;
  const harness::Result r = harness::Run(vpc::Config{}, ShowMessage);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(Reported(r, 0), 0xFFFF);
  const auto waits = r.Calls(0x15, 0x86);
  EXPECT_EQ(waits.size(), c.steps);
  for (const vpc::Entry &e : waits)
    EXPECT_EQ(uint32_t(e.in.cx) << 16 | e.in.dx, 100000u);
  // The prompt is never shown.
  EXPECT_EQ(r.Row(10).find("Press a key"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, MessageWindowTimeout,
    testing::Values(TimeoutCase{4999, 50}, TimeoutCase{0, 16},
                    TimeoutCase{1500, 16}, TimeoutCase{100, 2},
                    TimeoutCase{99, 1}, TimeoutCase{-5, 1}));

TEST(MessageWindow, KeyDuringATimedWaitClosesItEarly) {
  vpc::Config config;
  config.keyScript = "{Wait 4}k";
  TextParam = "Wait.";
  TimeoutParam = 1500;
  const harness::Result r = harness::Run(config, ShowMessage);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(Reported(r, 0), 0x256B);
  EXPECT_LT(r.Calls(0x15, 0x86).size(), 16u);
  EXPECT_EQ(r.DataWord(0x1A), r.DataWord(0x1C));
}

// ---- The census's DOS version gate in drvclone

void StartToCensus() {
  StartConsole();
  disk::StartupCensus();
  runtime::Stop(5);  // the gate let the program go on
}

TEST(VersionGate, OldDosShowsTheMessageWindowAndEndsWithZero) {
  vpc::Config config;
  config.video.screen = FilledScreen();
  config.dosMajor = 3;
  config.dosMinor = 20;
  const harness::Result waiting = harness::Run(config, StartToCensus);
  ASSERT_NE(waiting.failure, "");  // waits for a key
  ExpectScreen(waiting,
               Expected({23, 59, 26, 30, "DOS 3.30 or higher is required."}));

  config.keyScript = "{Wait 5}z";
  const harness::Result r = harness::Run(config, StartToCensus);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.Calls(0x13).empty());  // nothing of the census after it
  EXPECT_EQ(r.Attr(1, 25), 0x07);      // CloseConsole ran
}

TEST(VersionGate, DosThreeThirtyPasses) {
  for (uint8_t minor : {30, 31}) {
    vpc::Config config;
    config.dosMajor = 3;
    config.dosMinor = minor;
    const harness::Result r = harness::Run(config, StartToCensus);
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.exitCode, 5);
  }
}

}  // namespace
}  // namespace console_test
