// The options both front ends take, --keys, --screen and --screenshot: their
// values, their parsing and their rows of each program's option table, once
// for both programs; the read-only mark of their drives and their version.
#pragma once

#include <string>
#include <string_view>

#include "host/common/option_table.h"

namespace host {

struct SharedOptions {
  bool keysGiven = false;
  std::string keys;            // --keys, key script syntax
  std::string screenFile;      // --screen: the final screen as text
  std::string screenshotFile;  // --screenshot: the final screen as PNG
};

// Their codes, above those of either program's own options.
enum SharedOptionCode : int {
  KeysCode = 1000,
  ScreenCode,
  ScreenshotCode,
};

bool IsSharedOption(int code);
// Takes the value of the shared option code, named name; error or empty.
std::string TakeSharedOption(int code, const std::string &name,
                             const std::string &value, SharedOptions &o);
// Once every option is taken: a --keys text that is no key script, or empty.
std::string CheckSharedOptions(const SharedOptions &o);

// Their rows of the option table. waitNote follows --keys's {Wait N};
// neverWhat names what --screen's FILE may not be; pictureNote ends what
// --screenshot's picture shows.
OptionRow KeysRow(const char *waitNote);
OptionRow ScreenRow(const char *neverWhat);
OptionRow ScreenshotRow(const char *pictureNote);

// Takes the read-only mark both drive and floppy arguments may end with,
// ":ro", off the end of rest; true when it was there.
bool TakeReadOnlyMark(std::string_view &rest);
// Whether rest (a path, its suffixes taken off) still ends with the mark:
// written before the geometry or type, where it must come last.
bool EndsWithReadOnlyMark(std::string_view rest);

// The version of both front ends ("1.0").
const char *ProgramVersion();

// head, then text from column on (on a line of its own after a long head),
// wrapped within 79 columns, every line of it starting in that column.
std::string WrappedRow(std::string head, size_t column,
                       const std::string &text);
// One row of --help: the option, then its text from the 18th column (below
// the option when the option is long), wrapped within 79 columns, every
// line of it starting in that column.
std::string HelpRow(const std::string &option, const std::string &text);
// One line of an option's forms below its row (a form's part and what it
// means), the same way from the 17th column.
std::string FormRow(const std::string &form, const std::string &text);

}  // namespace host
