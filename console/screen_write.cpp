/*
 * Passes colours to the kit and writes strings with their own attribute, leaving the current
 * colours unused.
 */
#include "console/screen_write.h"

#include "kit/kit.h"

namespace console {

void SetColours(uint8_t fg, uint8_t bg) {
  kit::SetForeground(fg);
  kit::SetBackground(bg);
}

void WriteXY(uint8_t x, uint8_t y, const runtime::BString &text, uint8_t fg,
             uint8_t bg) {
  // Remembered so that a cursor already hidden by the caller stays hidden afterwards.
  const bool hidden = kit::MouseInstalled && kit::MouseCursorShown;
  if (hidden) kit::MouseHide();
  kit::WriteAt(x, y, text.text, text.length, Attribute(fg, bg));
  if (hidden) kit::MouseShow();
}

}  // namespace console
