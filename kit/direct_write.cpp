// Direct writes of a string into video memory, beside the console output.
#include "disk/machine/machine.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace kit {

// One copy into video memory per call; the cursor and the window stay.
void WriteAt(uint8_t column, uint8_t row, const char *text, uint8_t length,
             uint8_t attribute) {
  if (column < 1 || column > ScreenColumns || row < 1 ||
      row > ScreenRowsMinusOne + 1)
    return;
  const uint8_t room = uint8_t(ScreenColumns - column + 1);
  const uint8_t count = length < room ? length : room;
  machine::CopyCharsToFar(VideoSegment,
                          CellOffset(uint8_t(column - 1), uint8_t(row - 1)),
                          text, count, attribute);
}

}  // namespace kit
