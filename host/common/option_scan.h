// The getopt_long loop both front ends share: GNU conventions (--opt VALUE,
// --opt=VALUE, a long option cut to any unambiguous start, -h), stopping at
// the first argument that is no option, and one message for each kind of
// mistake. Each program keeps its own table of options.
#pragma once

#include <getopt.h>

#include <functional>
#include <string>

namespace host {

// Calls take(code, value) for each option of argv in longOptions (value
// empty for one that takes none; code 'h' for -h) and returns the first
// error, of take or of the scan, or empty. optind is left at the first
// argument that is no option ("--" taken).
std::string ScanOptions(
    int argc, char **argv, const option *longOptions,
    const std::function<std::string(int code, const std::string &value)> &take);

// "--name" of code in longOptions.
std::string OptionName(const option *longOptions, int code);

}  // namespace host
