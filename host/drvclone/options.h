// The command line of drvclone. Options configure the virtual PC (its
// drives, keys, the final screen's file); none reaches the program's flow.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/drive_argument.h"
#include "host/common/shared_options.h"

namespace host {

// How the primary IDE channel answers the program's drive probe (--ide).
enum class IdeChannel : uint8_t {
  Present,  // the drives answer on it
  Absent,   // no controller: every port reads FFh
  Stuck,    // the status never shows ready
};

struct Options : SharedOptions {
  DriveArgument drive[2];  // --hd0, --hd1; an empty path: no such drive
  IdeChannel ide = IdeChannel::Present;  // --ide
  std::string mapFile;                   // --map: rescue maps of both drives
  bool demo = false;
  bool help = false;     // -h, --help
  bool version = false;  // --version
};

// Parses argv with GNU conventions (--opt VALUE, --opt=VALUE, a long option
// cut to any unambiguous start, -h); returns an error message or empty.
std::string ParseOptions(int argc, char **argv, Options &options);

// The options: getopt_long's table, --help and the manual page come from it.
const OptionTable &DrvcloneOptionTable();

// The --help text.
std::string HelpText();
// The --version text.
std::string VersionText();

}  // namespace host
