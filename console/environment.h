// Facts about the environment the program runs in, settled by the console's
// start-up (Windows in enhanced mode, Windows NT, SHARE and the file-open
// mode it decides) and read by the disk and console services alike.
#pragma once

#include <cstdint>

namespace console {

// ---- State

// The program runs under Windows NT (or on a DOS of 10.00 or later, which the
// census treats the same): every firmware transfer to a drive above 01h is
// refused then.
extern bool RunningUnderNT;
// Windows answered the enhanced-mode installation check (read by the probe).
extern bool WindowsEnhanced;
// The DOS access and sharing mode used whenever an existing file is opened:
// 02h (read/write, compatibility) at start, 42h (read/write, deny none) with
// SHARE. Read-only opens set it to 0 and back to ChosenOpenMode.
extern uint8_t FileOpenMode;
// The file-open mode as the console's start-up left it.
extern uint8_t ChosenOpenMode;

// ---- Operations

// 2Fh 1600h: any AL but 00h means Windows in enhanced mode (80h included).
void CheckWindows();
// Sets RunningUnderNT (true or false) from whether the variable OS contains
// WINDOWS_NT in any letter case.
void CheckWindowsNT();
// 2Fh 1000h: AL FFh means SHARE is loaded; the open mode becomes 42h.
void CheckShare();

}  // namespace console
