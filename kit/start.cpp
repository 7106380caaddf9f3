// Start-up of the screen kit: display detection, the window, the attribute
// and the cursor, and the kit's exit handler.
#include "disk/machine/machine.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "runtime/runtime.h"

namespace kit {

uint8_t CurrentAttr = 0x07;
uint8_t VideoMode;
DisplayClass Display;
uint8_t ScreenRowsMinusOne = 24;
uint16_t VideoSegment = pc::video::ColourSegment;
uint8_t WindowLeft = 1, WindowTop = 1, WindowRight = pc::video::Columns,
        WindowBottom = pc::video::Rows;
uint8_t CursorColumn, CursorRow;
uint8_t VideoPage;

namespace {

runtime::ExitHandler PreviousExitHandler;

// Leaves the hardware cursor where the kit's output ended.
void KitExitHandler() {
  runtime::CurrentExitHandler = PreviousExitHandler;
  SyncCursor();
}

// 1A00h display combination code; false for a code this table lacks.
bool ClassFromCombinationCode(uint8_t code, DisplayClass &result) {
  switch (code) {
    case 0x01:
      result = DisplayClass::Mda;
      return true;
    case 0x02:
      result = DisplayClass::Cga;
      return true;
    case 0x04:
    case 0x05:
      result = DisplayClass::Ega;
      return true;
    case 0x07:
    case 0x08:
      result = DisplayClass::Vga;
      return true;
    case 0x0A:
    case 0x0B:
    case 0x0C:
      result = DisplayClass::Mcga;
      return true;
    default:
      return false;
  }
}

// VGA and MCGA BIOSes answer 1A00h; an EGA BIOS answers 12h BL=10h; older
// adapters are told apart by the mode.
DisplayClass DetectDisplay() {
  DisplayClass result = DisplayClass::Cga;
  const machine::DisplayCombinationRegs dcc =
      machine::VideoGetDisplayCombination();
  if (dcc.al == 0x1A && ClassFromCombinationCode(dcc.bl, result)) return result;
  if (machine::VideoGetEgaInfo() != 0x10) return DisplayClass::Ega;
  return VideoMode == pc::video::MonochromeMode ? DisplayClass::Mda
                                                : DisplayClass::Cga;
}

// The BIOS keeps rows-minus-one from the EGA on; older BIOSes leave it 0.
uint8_t DetectRowsMinusOne() {
  const uint8_t rows =
      machine::PeekByte(pc::bda::Segment, pc::bda::RowsMinusOne);
  return rows == 0 ? 24 : rows;
}

// The kit's cursor from the firmware, kept on the screen.
void TakeCursor() {
  const machine::CursorRegs cursor = machine::VideoGetCursor(VideoPage);
  CursorColumn = cursor.dl < ScreenColumns ? cursor.dl : ScreenColumns - 1;
  CursorRow = cursor.dh <= ScreenRowsMinusOne ? cursor.dh : ScreenRowsMinusOne;
}

}  // namespace

void StartKit() {
  const machine::VideoModeRegs mode = machine::VideoGetMode();
  VideoMode = mode.al;
  VideoPage = mode.bh;
  VideoSegment = pc::video::TextSegment(VideoMode);
  Display = DetectDisplay();
  ScreenRowsMinusOne = DetectRowsMinusOne();
  TakeCursor();
  CurrentAttr = uint8_t(
      machine::PeekWord(VideoSegment, CellOffset(CursorColumn, CursorRow)) >>
      8);
  WindowLeft = 1;
  WindowTop = 1;
  WindowRight = ScreenColumns;
  WindowBottom = uint8_t(ScreenRowsMinusOne + 1);
  PreviousExitHandler = runtime::CurrentExitHandler;
  runtime::CurrentExitHandler = KitExitHandler;
}

void SyncCursor() {
  machine::VideoSetCursorPos(VideoPage, CursorRow, CursorColumn);
}

}  // namespace kit
