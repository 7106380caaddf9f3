// The keyboard firmware, interrupt 16h, over the real ring buffer in the
// firmware data area, and the key script that types into it.
//
// Script items are typed one at a time, when the program asks the keyboard
// (00h or 01h) and the buffer is empty: a key is never typed ahead of the
// program, so keys a program flushes at start are not lost. An item held by
// {Wait N} is typed at the first 01h poll after N polls that found nothing,
// or at once by a 00h read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vpc/config.h"
#include "vpc/key_script.h"
#include "vpc/traffic.h"

namespace vpc {

struct KeyboardState {
  KeyScript script;
  size_t next = 0;                  // first item not typed yet
  uint32_t pollsWaited = 0;         // 01h polls since the last item was typed
  uint64_t emptyPoll = UINT64_MAX;  // SeamActivity at the last empty 01h
};
extern KeyboardState keyboard;

// An error message when the script does not parse.
std::string ResetKeyboard(const Config &config);

// The ring buffer in the firmware data area.
bool BufferEmpty();
bool PutKey(uint16_t key);  // false when full
bool TakeKey(uint16_t &key);
bool PeekKey(uint16_t &key);

// Ctrl-Break as the keyboard interrupt delivers it: interrupt 1Bh's handler
// runs; the firmware's own records the break and stores key word 0000h.
void DeliverCtrlBreak();

void Int16_00(Regs &r);  // read key, waiting
void Int16_01(Regs &r);  // check for key: zero flag set when none
void Int16_05(Regs &r);  // store CX: AL 0 stored, 1 full

// DOS idle. Straight after a key poll that found nothing, with the script
// done and no host key source, the program waits for a key that cannot
// come: the run fails.
void KeyboardIdle();

}  // namespace vpc
