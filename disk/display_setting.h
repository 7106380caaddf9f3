// flpimage's part of the start-up census: where the suite's configuration
// file ZO.INI lives, its LCD display setting (byte 16 of its first 23
// bytes), the switches /LCDOFF and /LCD that change it, then the Hebrew
// glyphs in the setting's shape.
#pragma once

#include "runtime/bstring.h"

namespace disk {

// ---- State

// Drive and directory of the program's own file, with the trailing
// backslash.
extern runtime::BString ProgramDir;
// "A:\", "C:\" or ProgramDir.
extern runtime::BString ConfigDir;
// ConfigDir followed by ZO.INI.
extern runtime::BString ConfigFilePath;

// ---- Operations

// Locates the configuration file, reads console::LcdDisplay from it,
// applies and stores a switch of the command line, then loads the glyphs.
// Failures of the file are not reported; a file that cannot be read, or
// holds fewer than 17 bytes, leaves the setting off.
void SettleDisplaySetting();

}  // namespace disk
