// The two-tone beep that Ctrl-Break sounds.
#pragma once

namespace console {

// 600 Hz for 50 ms, 400 Hz for 120 ms, then silence. In flpimage through the
// kit's sound and delay, or under Windows NT the bell character.
void TwoToneBeep();

}  // namespace console
