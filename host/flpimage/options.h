// The command line of flpimage. Options configure the virtual PC (its
// floppy drives, the folder that is drive C:, keys, the final screen's
// file); what follows "--" is the program's own command tail.
#pragma once

#include <string>

#include "host/common/floppy_argument.h"
#include "host/common/shared_options.h"

namespace host {

struct FlpimageOptions : SharedOptions {
  bool driveGiven[2] = {false, false};  // --fda, --fdb
  FloppyArgument drive[2];
  std::string dir = ".";    // --dir: drive C:, the current directory
  std::string commandTail;  // the parameters after "--", as DOS passes them
  bool help = false;
  bool version = false;  // --version
};

// Parses argv; returns an error message or empty.
std::string ParseFlpimageOptions(int argc, char **argv,
                                 FlpimageOptions &options);

// The --help text.
std::string FlpimageHelpText();
// The options: getopt_long's table, --help and the manual page come from it.
const OptionTable &FlpimageOptionTable();
// The --version text.
std::string FlpimageVersionText();

}  // namespace host
