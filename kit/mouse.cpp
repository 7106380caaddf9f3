// The mouse services (interrupt 33h): detection, the cursor, the kit's event
// handler and the button presses it records, and the exit handler.
#include "disk/machine/machine.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "runtime/runtime.h"

namespace kit {

bool MouseInstalled;
bool MouseCursorShown;
uint8_t MouseButtons;

namespace {

constexpr uint16_t MouseFound = 0xFFFF;
constexpr uint16_t LeftPressed = 0x02, RightPressed = 0x08,
                   MiddlePressed = 0x20;

// Button presses as their button keys, filled inside the mouse interrupt and
// emptied by ReadKeyOrButton: a ring of 8 with one writer and one reader;
// presses beyond a full ring are dropped.
constexpr uint8_t QueueSize = 8;
volatile uint16_t PressQueue[QueueSize];
volatile uint8_t QueueHead, QueueTail;  // head: next to read, tail: next free

runtime::ExitHandler PreviousExitHandler;

void RecordPress(uint16_t key) {
  const uint8_t next = uint8_t((QueueTail + 1) % QueueSize);
  if (next == QueueHead) return;
  PressQueue[QueueTail] = key;
  QueueTail = next;
}

// Called by the driver with the event mask in AX.
void OnMouseEvent(uint16_t ax, uint16_t, uint16_t, uint16_t) {
  if (ax & LeftPressed) RecordPress(LeftButtonKey);
  if (ax & RightPressed) RecordPress(RightButtonKey);
  if (ax & MiddlePressed) RecordPress(MiddleButtonKey);
}

// Leaves the driver with no handler of the program's and no cursor shown.
void MouseExitHandler() {
  runtime::CurrentExitHandler = PreviousExitHandler;
  MouseEventsOff();
  MouseHide();
}

}  // namespace

void StartMouse() {
  MouseDetect();
  if (!MouseInstalled) return;
  PreviousExitHandler = runtime::CurrentExitHandler;
  runtime::CurrentExitHandler = MouseExitHandler;
}

// A reset also hides the driver's cursor.
void MouseDetect() {
  const machine::MouseResetRegs regs = machine::MouseReset();
  MouseInstalled = regs.ax == MouseFound;
  MouseButtons = MouseInstalled ? uint8_t(regs.bx) : 0;
  MouseCursorShown = false;
}

void MouseShow() {
  if (!MouseInstalled || MouseCursorShown) return;
  machine::MouseShowCursor();
  MouseCursorShown = true;
}

void MouseHide() {
  if (!MouseInstalled || !MouseCursorShown) return;
  machine::MouseHideCursor();
  MouseCursorShown = false;
}

void MouseEventsOn(uint16_t mask) {
  if (MouseInstalled) machine::MouseSetEventHandler(mask, OnMouseEvent);
}

void MouseEventsOff() {
  if (MouseInstalled) machine::MouseSetEventHandler(0, nullptr);
}

bool MouseButtonPending() {
  return QueueHead != QueueTail;
}

uint16_t TakeButtonKey() {
  if (QueueHead == QueueTail) return 0;
  const uint16_t key = PressQueue[QueueHead];
  QueueHead = uint8_t((QueueHead + 1) % QueueSize);
  return key;
}

}  // namespace kit
