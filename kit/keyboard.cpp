// Keys from the keyboard firmware (interrupt 16h), and the key-or-button
// read that also reports mouse buttons.
#include "disk/machine/machine.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace kit {

namespace {

// The second half of an extended key, given by the next ReadKey.
bool ScanPending;
uint8_t PendingScan;

}  // namespace

char ReadKey() {
  if (ScanPending) {
    ScanPending = false;
    return char(PendingScan);
  }
  const uint16_t key = machine::KeyRead();
  if ((key & 0xFF) == 0) {
    ScanPending = true;
    PendingScan = uint8_t(key >> 8);
  }
  return char(key & 0xFF);
}

bool KeyPressed() {
  return ScanPending || machine::KeyCheck().ready;
}

// Keys come before buttons; the pending half of an extended key counts as
// that key (character 0, its scan code high).
uint16_t ReadKeyOrButton() {
  for (;;) {
    if (ScanPending) {
      ScanPending = false;
      return uint16_t(PendingScan << 8);
    }
    if (machine::KeyCheck().ready) return machine::KeyRead();
    const uint16_t button = TakeButtonKey();
    if (button != 0) return button;
    machine::DosIdle();
  }
}

}  // namespace kit
