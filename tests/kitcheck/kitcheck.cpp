// The kit check program: drives the runtime and the screen kit through
// their main paths, so that the same screen and exit code can be compared
// on the virtual PC and in DOSBox (see the expectation files beside it).
#include "disk/machine/program_main.h"
#include "kit/kit.h"
#include "runtime/bstring.h"
#include "runtime/runtime.h"

namespace {

constexpr uint8_t LightGrey = 0x07, White = 0x0F;
constexpr uint8_t KitCheckExitCode = 3;

runtime::ExitHandler BeforeFirst, BeforeSecond;

void WriteHexByte(uint8_t value) {
  const char digits[] = "0123456789ABCDEF";
  kit::WriteChar(digits[value >> 4]);
  kit::WriteChar(digits[value & 0x0F]);
}

void ReportExit(const char *name) {
  kit::CurrentAttr = LightGrey;
  kit::WriteText("Exit handler ");
  kit::WriteText(name);
  kit::WriteText(" sees exit code ");
  kit::WriteNumber(runtime::ExitCode);
  kit::WriteLine();
}

void FirstExitHandler() {
  runtime::CurrentExitHandler = BeforeFirst;
  ReportExit("A");
}

void SecondExitHandler() {
  runtime::CurrentExitHandler = BeforeSecond;
  ReportExit("B");
}

void InstallExitHandlers() {
  BeforeFirst = runtime::CurrentExitHandler;
  runtime::CurrentExitHandler = FirstExitHandler;
  BeforeSecond = runtime::CurrentExitHandler;
  runtime::CurrentExitHandler = SecondExitHandler;
}

// Rows 1-2: text in several attributes.
void WriteAttributes() {
  kit::CurrentAttr = White;
  kit::WriteLine("KITCHECK screen kit check");
  kit::SetForeground(14);
  kit::SetBackground(1);
  kit::WriteText("Yellow on blue");
  kit::CurrentAttr = LightGrey;
  kit::WriteChar(' ');
  kit::SetForeground(12);
  kit::WriteText("Light red on black");
  kit::CurrentAttr = LightGrey;
  kit::WriteChar(' ');
  kit::SetForeground(10 + 16);
  kit::WriteLine("Blinking green");
  kit::CurrentAttr = LightGrey;
}

// Rows 3-8: wrap at the right edge, ClearToEol, BS, CR, BEL.
void WriteControls() {
  kit::WriteText("Wrap:");
  for (uint8_t i = 0; i < 80; ++i) kit::WriteChar(char('0' + i % 10));
  kit::WriteLine();
  kit::WriteText("ClearToEol: XXXXXXXXXX");
  kit::GotoXY(12, 5);
  kit::ClearToEol();
  kit::WriteLine();
  kit::WriteLine("BS: abc\b\bX");
  kit::WriteLine("CR test 1111\rCR test 22");
  kit::WriteLine("Bell:\a rung");
}

// Rows 10-14: a small window that scrolls inside dotted rows.
void WriteWindow() {
  const char dots[] =
      "................................................................"
      "................";
  for (uint8_t row = 10; row <= 14; ++row)
    kit::WriteAt(1, row, dots, 80, LightGrey);
  kit::SetWindow(31, 10, 50, 14);
  kit::SetForeground(0);
  kit::SetBackground(3);
  kit::ClearWindow();
  for (uint8_t line = 1; line <= 8; ++line) {
    if (line > 1) kit::WriteLine();
    kit::WriteText("Window line ");
    kit::WriteNumber(line);
  }
  kit::SetWindow(1, 1, 80, 25);
  kit::CurrentAttr = LightGrey;
}

// Rows 16-19: a line, then four characters of keys.
void ReadInput() {
  kit::GotoXY(1, 16);
  kit::WriteText("Type a line: ");
  runtime::BString line;
  kit::ReadLine(line);
  kit::WriteText("Line read: ");
  kit::WriteString(line);
  kit::WriteText(" (");
  kit::WriteNumber(line.length);
  kit::WriteLine(" characters)");
  kit::WriteText("Keys:");
  for (uint8_t i = 0; i < 4; ++i) {
    kit::WriteChar(' ');
    WriteHexByte(uint8_t(kit::ReadKey()));
  }
  kit::WriteLine();
  kit::WriteText("KeyPressed: ");
  kit::WriteLine(kit::KeyPressed() ? "yes" : "no");
}

// Row 20: a direct write cut at column 80, beside the console cursor.
void WriteDirect() {
  kit::WriteAt(70, 20, "WriteAt cut here", 16, White);
  kit::WriteLine("Cursor stays");
}

}  // namespace

void ProgramMain() {
  runtime::StartRuntime();
  kit::StartKit();
  kit::StartMouse();
  InstallExitHandlers();
  kit::CurrentAttr = LightGrey;
  kit::ClearWindow();
  WriteAttributes();
  WriteControls();
  WriteWindow();
  ReadInput();
  WriteDirect();
  kit::WriteLine("Stopping with exit code 3");
  runtime::Stop(KitCheckExitCode);
}
