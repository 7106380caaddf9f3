// The terminal the program runs in: raw keys in, the 80 x 25 screen out in
// its colours and code page 437 characters, a status line below it, and the
// terminal given back as it was found.
#pragma once

#include <string>

#include "host/screen.h"
#include "vpc/key_script.h"

namespace host::terminal {

// True when standard input and output are both terminals.
bool Available();

// Takes the terminal: raw keys, cleared screen. statusLine is shown on the
// row below the screen while the program runs. False when the terminal
// settings cannot be read or set.
bool Open(const std::string &statusLine);
bool IsOpen();

// hook runs before anything is drawn: what the terminal shows of a pass
// must have reached the drives' kernel first.
void SetBeforeDraw(void (*hook)());

// Draws what changed on the screen; unless now, at most every 50 ms.
void Refresh(bool now);
// Sounds the terminal's bell.
void Bell();

// A key when one is ready, reading the terminal at most every few
// milliseconds so that a poll per sector costs no system call.
bool PollKey(vpc::ScriptItem &item);
// Draws the screen and waits for a key; false when a signal interrupted
// the wait (the caller looks at why and may wait again).
bool WaitKey(vpc::ScriptItem &item);

// The program polls for a key and finds none: draws the screen and waits
// up to ms for the terminal to send something (or a signal).
void WaitForInput(int ms);

// Draws the final screen, leaves the cursor below the status line and gives
// the terminal back as it was found.
void Close();
// The same without drawing, safe inside a signal handler.
void RestoreFromSignal();
// After SIGCONT: takes the terminal again and redraws everything.
void Resume();
// After SIGWINCH: redraws everything on the next refresh.
void Invalidate();

}  // namespace host::terminal
