// The command line of drvclone. Options configure the virtual PC (its
// drives, keys, the final screen's file); none reaches the program's flow.
#pragma once

#include <string>

#include "host/drive_argument.h"

namespace host {

struct Options {
  DriveArgument drive[2];  // --hd0, --hd1; an empty path: no such drive
  bool keysGiven = false;
  std::string keys;            // --keys, key script syntax
  std::string screenFile;      // --screen
  std::string mapFile;         // --map: rescue maps of both drives
  std::string screenshotFile;  // --screenshot: the final screen as PNG
  bool demo = false;
  bool help = false;
};

// Parses argv; returns an error message or empty.
std::string ParseOptions(int argc, char **argv, Options &options);

// The --help text.
const char *HelpText();

}  // namespace host
