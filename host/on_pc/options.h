// on-pc's command line: the PC, the program, the options that set up the
// PC (its drives, the folder of C:, keys, outputs, QEMU's extras) and the
// program's parameters after "--". Their table gives getopt_long's options,
// --help and the manual page's OPTIONS section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/option_table.h"
#include "host/common/shared_options.h"
#include "vpc/config.h"

namespace onpc {

// The status of a run the PC could not give (a bad option among them).
constexpr int ExitCannotRun = 125;

inline constexpr host::ExitStatusMeaning OnPcExitStatuses[] = {
    {host::ExitProgramCode,
     "the program's exit code (0 and 1 for the two programs)"},
    {ExitCannotRun,
     "the PC could not run the program, or the run was refused or failed: a "
     "bad option, a PC that is not installed, an image or folder in use, "
     "keys that ran out, a time-out, a DOS call our DOS does not give, "
     "machine state the program did not give back, --help or --version that "
     "could not be written"},
    {host::ExitSignalBase,
     "signal N (Ctrl-C, SIGTERM, SIGHUP and the others) ended the run; the "
     "PC was ended first"},
};

struct Options {
  std::string pc, program;
  std::string drives[2], floppies[2];
  std::string folder;
  host::SharedOptions shared;  // --keys, --screen, --screenshot
  uint8_t dosMajor = vpc::Config{}.dosMajor, dosMinor = vpc::Config{}.dosMinor;
  uint16_t segment = 0;
  int64_t badSector = -1;
  uint32_t writeBytesPerSecond = 0;  // --throttle-writes; 0: not slowed
  std::string ideTraceFile;          // --ide-trace
  int timeout = 600;
  std::vector<std::string> pcArguments;
  std::string tail;
  bool help = false, version = false;
};

// Parses argv: options and the two names in any order, up to "--"; an
// error message, or empty.
std::string ParseOptions(int argc, char **argv, Options &o);

// The options' table (the manual page is made from it too).
const host::OptionTable &OnPcOptionTable();

// The --help text.
std::string HelpText();

}  // namespace onpc
