// A program's options as one table: from it come getopt_long's table, the
// option rows of --help and the OPTIONS and EXIT STATUS sections of the
// manual page (made at build time by man_page), so the three never differ.
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

#include "host/common/errors.h"

namespace host {

struct OptionRow {
  const char *name;    // the long name without "--"; empty: "--" itself
  int code;            // getopt_long's value; 0: a row of the help only
  const char *value;   // the value's name (FILE); null: the option takes none
  std::string help;    // one paragraph, from a small letter, without the stop
  char shortName = 0;  // shown as "-h, --help"
  // Lines --help shows below the row as they stand; the manual page says
  // the same in a section of its own.
  std::string forms = {};
};
using OptionTable = std::vector<OptionRow>;

// getopt_long's table of the rows with a code, ended by a zero row.
std::vector<option> LongOptionsOf(const OptionTable &table);

// The rows of --help, each ended by '\n'.
std::string OptionsHelp(const OptionTable &table);

// The OPTIONS section's entries in roff (.TP, the option, its text).
std::string OptionsManual(const OptionTable &table);
// The EXIT STATUS section's entries in roff.
std::string ExitStatusManual(const ExitStatusMeaning *table, size_t count);

}  // namespace host
