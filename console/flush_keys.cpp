/*
 * Discards pending input, checking before each read because ReadKeyOrButton waits when nothing is
 * there.
 */
#include "console/flush_keys.h"

#include "kit/kit.h"

namespace console {

void FlushKeys() {
  while (kit::KeyPressed() || kit::MouseButtonPending()) kit::ReadKeyOrButton();
}

}  // namespace console
