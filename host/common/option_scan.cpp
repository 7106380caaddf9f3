#include "host/common/option_scan.h"

#include "host/common/errors.h"

namespace host {

namespace {

// The option getopt_long stopped at, as typed.
std::string Typed(char **argv) {
  return argv[optind - 1];
}

// A long option's start that names more than one of them.
bool Ambiguous(const std::string &typed, const option *longOptions) {
  if (typed.rfind("--", 0) != 0) return false;
  const std::string start = typed.substr(2, typed.find('=') - 2);
  int matches = 0;
  for (const option *o = longOptions; o->name; ++o)
    if (std::string(o->name).rfind(start, 0) == 0) ++matches;
  return matches > 1;
}

// The message for what getopt_long could not take.
std::string Mistake(int code, char **argv, const option *longOptions) {
  const std::string typed = Typed(argv);
  if (code == ':') return message::MissingValue(typed);
  // getopt_long names the option in optopt when it took no value, and
  // leaves it 0 for an unknown long one.
  if (optopt != 0 && typed.rfind("--", 0) == 0)
    return message::TakesNoValue(typed.substr(0, typed.find('=')));
  if (Ambiguous(typed, longOptions)) return message::Ambiguous(typed);
  return message::UnknownOption(typed);
}

}  // namespace

std::string ScanOptions(
    int argc, char **argv, const option *longOptions,
    const std::function<std::string(int code, const std::string &value)>
        &take) {
  optind = 0;  // a fresh scan, also for a second call
  opterr = 0;  // the messages are ours
  // "+": stop at the first argument that is no option, as POSIX does; ":"
  // tells a missing value from an unknown option.
  for (;;) {
    const int code = getopt_long(argc, argv, "+:h", longOptions, nullptr);
    if (code == -1) return {};
    if (code == '?' || code == ':') return Mistake(code, argv, longOptions);
    const std::string error = take(code, optarg ? optarg : "");
    if (!error.empty()) return error;
  }
}

std::string OptionName(const option *longOptions, int code) {
  for (const option *o = longOptions; o->name; ++o)
    if (o->val == code) return std::string("--") + o->name;
  return "-h";
}

}  // namespace host
