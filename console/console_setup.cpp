#include "console/console_setup.h"

#include "console/ctrl_break.h"
#include "console/cursor.h"
#include "console/debug_trap.h"
#include "console/environment.h"
#include "console/keyboard_save.h"
#include "console/palette.h"
#include "console/screen_write.h"
#include "console/window_stack.h"
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "kit/kit.h"
#include "runtime/bstring.h"
#include "runtime/runtime.h"
#include "runtime/variant.h"

namespace console {

namespace {

constexpr uint16_t AllMouseEvents = 0x7F;
constexpr uint8_t LightGray = 7, Black = 0;
constexpr uint8_t BottomRow = pc::video::Rows,
                  ScreenColumns = pc::video::Columns;
constexpr uint16_t RowBytes = pc::video::RowBytes;

runtime::ExitHandler PreviousExitHandler;

// A fresh reset, since a driver may have lost its state since the kit's
// start-up; then the kit's handler for every event.
void StartMouseEvents() {
  if (!kit::MouseInstalled) return;
  kit::MouseDetect();
  kit::MouseEventsOn(AllMouseEvents);
}

void StopMouseEvents() {
  if (!kit::MouseInstalled) return;
  kit::MouseHide();
  kit::MouseEventsOff();
}

// The bottom row keeps its characters and turns light grey on black.
void RecolourBottomRow() {
  uint8_t cells[ScreenColumns * 2];
  machine::CopyFromFar(cells, kit::VideoSegment, (BottomRow - 1) * RowBytes,
                       sizeof cells);
  runtime::BString row;
  row.length = ScreenColumns;
  for (uint8_t i = 0; i < ScreenColumns; ++i) row.text[i] = char(cells[i * 2]);
  WriteXY(1, BottomRow, row, LightGray, Black);
}

}  // namespace

void OpenConsole() {
  PreviousExitHandler = runtime::CurrentExitHandler;
  runtime::CurrentExitHandler = CloseConsole;
  TakeOverCtrlBreak();
  InstallDebugTrap();
  SaveKeyboardBuffer();
  SetPalette();
  SaveCursorShape();
  StartMouseEvents();
  if constexpr (variant::HardDrive) InitWindowStack();
  CheckWindows();
  CheckWindowsNT();
  CheckShare();
  ChosenOpenMode = FileOpenMode;
}

void CloseConsole() {
  runtime::CurrentExitHandler = PreviousExitHandler;
  RestoreBreakVector();
  // flpimage lets the runtime show its error message after the chain.
  if constexpr (variant::HardDrive) runtime::RunErrorNumber = 0;
  RemoveDebugTrap();
  RestoreBreakState();
  SetColours(LightGray, Black);
  kit::CurrentAttr = 0x07;
  CursorOn();
  RecolourBottomRow();
  StopMouseEvents();
  FileOpenMode = ChosenOpenMode;
  RestoreKeyboardBuffer();
}

}  // namespace console
