// The screen kit: console output and line input in a text window, direct
// writes into video memory, keys, the mouse, delays and sound. Everything
// goes through the platform seam; coordinates are 1-based, column first.
#pragma once

#include <cstdint>

#include "disk/machine/pc_facts.h"
#include "runtime/bstring.h"

namespace kit {

using DisplayClass = pc::video::DisplayClass;

// Characters the console output and the keyboard give a meaning of their own.
constexpr char Bell = 7, Backspace = 8, LineFeed = 10, CarriageReturn = 13,
               Escape = 27;
constexpr char Enter = CarriageReturn;  // as ReadKey gives it

// ---- State

// The current text attribute: foreground in bits 0-3, background in 4-7.
// Every console write, line break, scroll and clear uses it.
extern uint8_t CurrentAttr;

// What StartKit detected.
extern uint8_t VideoMode;           // 3 colour text, 7 monochrome text
extern DisplayClass Display;        // adapter class
extern uint8_t ScreenRowsMinusOne;  // from the firmware data area (24)
extern uint16_t VideoSegment;       // B000h in mode 7, else B800h

// The active text window, screen coordinates, inclusive.
extern uint8_t WindowLeft, WindowTop, WindowRight, WindowBottom;

// The mouse services' state.
extern bool MouseInstalled;    // a driver answered the reset
extern bool MouseCursorShown;  // the kit's show/hide bookkeeping
extern uint8_t MouseButtons;   // buttons the driver reported

// ---- Start-up

// Detects the display, takes CurrentAttr from the cell under the cursor, makes
// the whole screen the window and takes over console output and input. Its
// exit handler leaves the hardware cursor where the kit's cursor is.
void StartKit();
// Detects the mouse; when one is found, installs the mouse services' exit
// handler (events off, the cursor hidden if shown).
void StartMouse();

// ---- Console output (in CurrentAttr, inside the window)

// One character: CR, LF, BS (moves left, no erase) and BEL (sounds the bell)
// are control characters, everything else is shown; wraps at the window's
// right edge and scrolls at its bottom row.
void WriteChar(char c);
void WriteText(const char *text);
void WriteString(const runtime::BString &text);
void WriteNumber(uint32_t value);  // unsigned decimal
void WriteLine();                  // CR LF
void WriteLine(const char *text);  // text, then CR LF

// Reads a line from the keyboard with echo, as DOS's buffered input does:
// at most 127 characters, the echo wrapping at the window's right edge (and
// scrolling at its bottom); a character past the 127th sounds the bell and
// is dropped. Backspace corrects, also back across a wrap; Enter ends the
// line and moves to the next line; other control characters and extended
// keys are ignored.
void ReadLine(runtime::BString &line);

void ClearWindow();  // clears the window in CurrentAttr, cursor to its top-left
void ClearToEol();   // from the cursor to the window's right edge; no move
// Sets the window (screen coordinates); ignored when out of range or empty.
// The cursor goes to its top-left.
void SetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
void GotoXY(uint8_t column, uint8_t row);  // window-relative; outside: ignored
uint8_t WhereX();                          // window-relative column
uint8_t WhereY();                          // window-relative row

// Low four bits of CurrentAttr; colour 16 and up also sets blink (bit 7).
void SetForeground(uint8_t colour);
void SetBackground(uint8_t colour);  // bits 4-6 of CurrentAttr

// Writes length characters of text straight into video memory at screen
// column, row with attribute; the cursor does not move. Cut at the row's end.
void WriteAt(uint8_t column, uint8_t row, const char *text, uint8_t length,
             uint8_t attribute);

// ---- Keys and mouse buttons

// Waits for a key; an extended key gives 0 first and its scan code next.
char ReadKey();
// True when a key (or the pending half of an extended key) is waiting.
bool KeyPressed();
// Key words of mouse buttons from ReadKeyOrButton: character 0, and a high
// byte no key has.
constexpr uint16_t LeftButtonKey = 0xF100;
constexpr uint16_t RightButtonKey = 0xF200;
constexpr uint16_t MiddleButtonKey = 0xF300;

// Waits, giving DOS idle time, for a key or a mouse button press. A key gives
// its key word (scan code high, character low); a button gives its button key.
// Keys come first; the pending half of an extended key left by ReadKey gives
// that key's word with character 0.
uint16_t ReadKeyOrButton();
// True when a mouse button press has been recorded and not read.
bool MouseButtonPending();

// Mouse operations; each does nothing without a mouse.
void MouseDetect();  // reset the driver, take MouseInstalled
void MouseShow();
void MouseHide();
void MouseEventsOn(uint16_t mask);  // the kit's event handler, for mask
void MouseEventsOff();

// ---- Time and sound

// Millisecond delay through the firmware wait; where that is refused, the
// timer ticks of the firmware data area are counted.
void Delay(uint16_t ms);
// Speaker on at hertz (timer channel 2); 0 switches it off, below 19 Hz the
// lowest tone the timer makes.
void Sound(uint16_t hertz);
void NoSound();  // speaker off

}  // namespace kit
