// The firmware's keyboard buffer, copied at start and put back at the end:
// keys waiting at start wait again afterwards, keys typed during the run and
// left unread are gone.
#pragma once

namespace console {

// Copies the buffer's bytes (end offset minus start offset, kept to 8 bits)
// into a heap block; keeps the tail, then the head.
void SaveKeyboardBuffer();
// Copies the bytes back to where the start offset points now, writes the
// tail, then the head, and frees the block.
void RestoreKeyboardBuffer();

}  // namespace console
