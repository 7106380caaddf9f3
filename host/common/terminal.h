// The terminal the program runs in, through curses and terminfo: keys and
// mouse clicks in, the 80 x 25 screen out in its colours and code page 437
// characters, the drive line beside it, and the terminal given back as it
// was found.
#pragma once

#include <string>

#include "host/common/screen.h"
#include "vpc/key_script.h"

namespace host::terminal {

// True when standard input and output are both terminals.
bool Available();

// Takes the terminal: keys raw, the screen cleared (on the terminal's own
// screen, not an alternate one, so that the final screen stays).
// driveLine names the drives; it stands below the screen when the terminal
// has a 26th row, else in its title where terminfo has one. False when the
// terminal cannot be set up.
bool Open(const std::string &driveLine);
bool IsOpen();

// hook runs before anything is drawn: what the terminal shows of a pass
// must have reached the drives' kernel first.
void SetBeforeDraw(void (*hook)());

// Replaces the drive line (shown at the next refresh).
void SetDriveLine(const std::string &driveLine);

// True when a refresh would draw: 50 ms after the last one. Cheap enough
// to ask on every poll.
bool RedrawDue();
// Draws what changed on the screen; unless now, only when RedrawDue.
void Refresh(bool now);
// Sounds the terminal's bell.
void Bell();

// While the terminal is smaller than 80 x 25 it shows a line asking for a
// bigger one and waits: true when it is still too small after waiting up to
// a tenth of a second for a resize or a key. Esc ends the wait for good
// (the program goes on, clipped, and is given the Esc).
bool WaitingForRoom();

// A key or click when one is ready, reading the terminal at most every few
// milliseconds so that a poll per sector costs no system call. A lone Esc
// comes after the terminal's short escape delay.
bool PollKey(vpc::ScriptItem &item);
// Draws the screen and waits for a key or click; false when a signal
// interrupted the wait (the caller looks at why and may wait again).
bool WaitKey(vpc::ScriptItem &item);

// The program polls for a key and finds none: draws the screen and waits
// up to ms for the terminal to send something (or a signal).
void WaitForInput(int ms);

// Draws the final screen and gives the terminal back as it was found, the
// cursor on the first free row below the screen: below the drive line, in
// its place when that is the last row, or after a line break and the drive
// line printed once when the screen fills the terminal. Nothing of the
// final screen scrolls away unless the terminal has no row to spare.
void Close();
// Gives the terminal back without drawing, safe inside a signal handler.
void RestoreFromSignal();
// After SIGCONT: takes the terminal again and redraws everything.
void Resume();
// After SIGWINCH: takes the new size and redraws everything on the next
// refresh. Safe inside a signal handler.
void Invalidate();

}  // namespace host::terminal
