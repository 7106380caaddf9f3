// The speaker through timer channel 2 and port 61h (drvclone only; flpimage
// uses the kit's sound).
#pragma once

#include <cstdint>

namespace console {

// Sounds hertz; 18 Hz or less leaves the speaker as it is. A speaker that
// is already on only gets the new divisor.
void SpeakerTone(uint16_t hertz);
void SpeakerOff();

}  // namespace console
