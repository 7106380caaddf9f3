/*
 * Keeps a stack of screen images in one heap block, indexed by WindowLevel. PushWindow saves what
 * is on screen into the record of the current level, raises the level and draws the new window;
 * PopWindow lowers the level and copies that record back. InitWindowStack must run before either,
 * since it reserves the block.
 */
#include "console/window_stack.h"

#include "console/boxes.h"
#include "console/cursor.h"
#include "console/palette.h"
#include "console/screen_write.h"
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "kit/kit.h"
#include "runtime/runtime.h"

namespace console {

uint8_t WindowLevel;

namespace {

constexpr uint8_t Levels = 4;   // records for levels 0 to 3
constexpr uint8_t MaxOpen = 3;  // windows open at once
constexpr uint16_t ScreenBytes = pc::video::PageBytes;
constexpr uint16_t NeededHeap = 24048;

// What a record keeps beside the screen image, in its field order.
struct SavedPlace {
  uint8_t cursorColumn, cursorRow;  // window-relative
  uint8_t left, top, right, bottom;
};
static_assert(sizeof(SavedPlace) == 6);
constexpr uint16_t RecordBytes = ScreenBytes + sizeof(SavedPlace);

// One heap block holds the four records one after the other.
uint16_t RecordSegment;

uint16_t RecordOffset(uint8_t level) {
  return uint16_t(level * RecordBytes);
}

void SaveLevel(uint8_t level) {
  const uint16_t at = RecordOffset(level);
  machine::CopyFar(RecordSegment, at, kit::VideoSegment, 0, ScreenBytes);
  // Taken before PushWindow sets the new window, so these are the values of the place underneath.
  const SavedPlace place = {kit::WhereX(),    kit::WhereY(),
                            kit::WindowLeft,  kit::WindowTop,
                            kit::WindowRight, kit::WindowBottom};
  machine::CopyToFar(RecordSegment, uint16_t(at + ScreenBytes), &place,
                     sizeof place);
}

void RestoreLevel(uint8_t level) {
  const uint16_t at = RecordOffset(level);
  machine::CopyFar(kit::VideoSegment, 0, RecordSegment, at, ScreenBytes);
  SetColours(palTextFore, palTextBack);
  SavedPlace place;
  machine::CopyFromFar(&place, RecordSegment, uint16_t(at + ScreenBytes),
                       sizeof place);
  // The window is set before the cursor, because the saved column and row count from the window's
  // corner.
  kit::SetWindow(place.left, place.top, place.right, place.bottom);
  kit::GotoXY(place.cursorColumn, place.cursorRow);
}

// Hides the mouse cursor when it is shown; true when it did.
bool HideMouse() {
  if (!kit::MouseInstalled || !kit::MouseCursorShown) return false;
  kit::MouseHide();
  return true;
}

}  // namespace

void InitWindowStack() {
  constexpr uint8_t NoHeapExitCode = 0;
  if (runtime::HeapLargestFree() < NeededHeap) runtime::Stop(NoHeapExitCode);
  RecordSegment = runtime::HeapAllocate(uint16_t(Levels * RecordBytes));
  WindowLevel = 0;
}

void PushWindow(uint8_t frameFg, uint8_t bg, uint8_t x1, uint8_t y1, uint8_t x2,
                uint8_t y2) {
  // With three open, the top one closes and the new one takes its level, so the level stays within
  // 3.
  if (WindowLevel == MaxOpen) PopWindow(1);
  // Backgrounds 0 to 14 stay as they are; 15 becomes 0.
  bg = uint8_t(bg % 15);
  // The mouse cursor goes first, or its image would be saved with the screen and come back on
  // closing.
  const bool hidden = HideMouse();
  CursorOff();
  SaveLevel(WindowLevel);
  ++WindowLevel;
  // The default place for level 1 is columns 30 to 50, rows 10 to 15.
  uint8_t left = uint8_t(30 * WindowLevel), top = uint8_t(10 * WindowLevel);
  uint8_t right = uint8_t(left + 20), bottom = uint8_t(top + 5);
  if (x1 != 0 || y1 != 0 || x2 != 0 || y2 != 0) {
    left = x1;
    top = y1;
    right = x2;
    bottom = y2;
  }
  kit::SetWindow(left, top, right, bottom);
  FillBlock(left, top, right, bottom, ' ', 0, bg);
  // The box is two columns and one row larger on each side: an inner 30, 10, 50, 15 gives 28, 9,
  // 52, 16.
  DrawBox(uint8_t(left - 2), uint8_t(top - 1), uint8_t(right + 2),
          uint8_t(bottom + 1), frameFg, bg);
  if (hidden) kit::MouseShow();
}

void PopWindow(uint8_t count) {
  const bool hidden = HideMouse();
  CursorOff();
  for (uint8_t i = 0; i < count; ++i) {
    // A count above the number of open windows does no harm to the level, which stops at 0.
    if (WindowLevel == 0) continue;
    // Lowered first, because the screen under window 1 lies in record 0.
    --WindowLevel;
    RestoreLevel(WindowLevel);
  }
  if (hidden) kit::MouseShow();
}

}  // namespace console
