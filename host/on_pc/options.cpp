// on-pc's options: their table, their values, and --help.
#include "host/on_pc/options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "disk/machine/pc_facts.h"
#include "host/common/errors.h"
#include "host/common/option_scan.h"

namespace onpc {

namespace {

// TakeOption turns Hd0/Hd1 and Fda/Fdb into array indexes by subtraction, so each pair must stay
// adjacent and in this order. No id may equal 'h' or a code of the shared options, which go
// through the same function.
enum OptionId {
  Hd0 = 1,
  Hd1,
  Fda,
  Fdb,
  Dir,
  Dos,
  Segment,
  BadSector,
  ThrottleWrites,
  IdeTrace,
  Timeout,
  PcArgs,
  HelpId,
  VersionId
};

const host::OptionTable &Table() {
  // Built on the first call and kept for the rest of the run, so the reference handed out stays
  // valid. It can't be a plain constant, because the timeout text is put together with to_string.
  static const host::OptionTable table = {
      {"hd0", Hd0, "DRIVE",
       "hard drive 80h (primary master): PATH[:C/H/S][:ro]"},
      {"hd1", Hd1, "DRIVE", "hard drive 81h (primary slave), the same way"},
      {"fda", Fda, "FLOPPY",
       "floppy drive A: PATH[:TYPE][:ro], or :TYPE for an empty drive of "
       "that type (360K, 720K, 1.2M, 1.44M)"},
      {"fdb", Fdb, "FLOPPY", "floppy drive B:, the same way"},
      {"dir", Dir, "FOLDER",
       "drive C:, the current directory (default: the working directory): "
       "its files are the program's (never the drive images or the output "
       "files), and what the program writes there is in FOLDER afterwards"},
      {"keys", host::KeysCode, "TEXT",
       "keys typed through the PC's keyboard, each when the program waits "
       "for one (the key words of drvclone --keys; {Wait N} holds nothing "
       "back: every key waits for a read); without it the PC's screen is the "
       "terminal (QEMU's curses display, Bochs's term display) and the user "
       "types, and standard input and output must be a terminal"},
      {"screen", host::ScreenCode, "FILE",
       "the final 80x25 screen as text (UTF-8)"},
      {"screenshot", host::ScreenshotCode, "FILE",
       "the PC's own picture of the final screen (PNG; QEMU)"},
      {"dos", Dos, "X.Y", "the DOS version the program is told (default 6.22)"},
      {"segment", Segment, "HEX",
       "the segment the program is loaded at (its PSP)"},
      {"bad-sector", BadSector, "LBA",
       "QEMU: sector LBA of hard drive 80h answers every read with an I/O "
       "error (QEMU's blkdebug driver)"},
      {"throttle-writes", ThrottleWrites, "BYTES",
       "QEMU: the hard drives write at most BYTES a second between them "
       "(QEMU's throttling): a sector written keeps its drive busy, and a "
       "command sent to it meanwhile is lost, as on a real drive"},
      {"ide-trace", IdeTrace, "FILE",
       "QEMU: the commands sent to the hard drives, in order, into FILE: a "
       "line each, the drive (hd0, hd1) and the command byte in hexadecimal "
       "(20 a read, 30 a write, EC identify), a command lost on a busy drive "
       "among them (from QEMU's trace of its IDE controller)"},
      {"timeout", Timeout, "SECONDS",
       "give up after this long (default 600; 0: never; at most " +
           std::to_string(INT_MAX) + ")"},
      {"pc-args", PcArgs, "ARGS",
       "more arguments for the PC's command line, split at blanks (for "
       "instance \"-icount shift=0\" for QEMU)"},
      {"help", HelpId, nullptr, "print the options and the exit statuses"},
      {"version", VersionId, nullptr, "print the version"},
  };
  return table;
}

const option *LongOptions() {
  // Static because the caller gets a bare pointer into the vector, which must outlive the call.
  static const std::vector<option> options = host::LongOptionsOf(Table());
  return options.data();
}

// Quotes have no meaning here, so a word can't contain a blank: "-icount shift=0" gives the two
// words "-icount" and "shift=0".
std::vector<std::string> Words(const std::string &text) {
  std::vector<std::string> words;
  std::string word;
  // The added blank ends the last word, which would otherwise never be pushed. Runs of blanks add
  // nothing, since an empty word is skipped.
  for (char c : text + " ") {
    if (c != ' ' && c != '\t') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number from 0 to limit, all of v; false for anything else.
bool TakeNumber(const std::string &v, long long limit, long long &n) {
  char *end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a good number
  // fail.
  errno = 0;
  n = strtoll(v.c_str(), &end, 10);
  // The first character must be a digit because strtoll itself accepts leading blanks and signs: "
  // 5" and "+5" are refused here. n is written even when the result is false, so callers use it
  // only after true.
  return !v.empty() && Digit(v[0]) && !*end && errno != ERANGE && n >= 0 &&
         n <= limit;
}

// Major and minor are two whole numbers, not a decimal fraction: "6.22" stores 6 and 22.
std::string TakeDos(const std::string &v, Options &o) {
  unsigned major = 0, minor = 0;
  char dot = 0;
  int used = 0;
  // %n is not counted in sscanf's result, hence 3; used then shows whether text is left over, as
  // in "6.22x". The digit tests refuse the blanks and signs that %u would skip, as in "6.+22". The
  // test of dot has to come before find, which relies on a '.' being there.
  if (sscanf(v.c_str(), "%u%c%u%n", &major, &dot, &minor, &used) != 3 ||
      dot != '.' || size_t(used) != v.size() || !Digit(v[0]) ||
      !Digit(v[v.find('.') + 1]) || major > 255 || minor > 99)
    return "--dos takes a version X.Y (for instance 3.20), not " + v;
  o.dosMajor = uint8_t(major);
  o.dosMinor = uint8_t(minor);
  return {};
}

std::string TakeSegment(const std::string &v, Options &o) {
  char *end = nullptr;
  // Base 16 also takes a 0x prefix, so "2000" and "0x2000" both give 2000h. Text without digits
  // gives 0 and an overflow gives ULONG_MAX, and the range test below refuses both, so errno isn't
  // needed.
  const unsigned long s = strtoul(v.c_str(), &end, 16);
  if (v.empty() || *end || s == 0 || s > 0xFFFF)
    return "--segment takes a hexadecimal segment (for instance 2000), not " +
           v;
  o.segment = uint16_t(s);
  return {};
}

// Option id's value v; the error, or empty. Every option with a value is
// taken once at most.
std::string TakeOption(int id, const std::string &v, Options &o,
                       std::set<int> &seen) {
  // Handled before the duplicate check, so help and version may be repeated.
  if (id == 'h' || id == HelpId || id == VersionId) {
    (id == VersionId ? o.version : o.help) = true;
    return {};
  }
  const std::string name = host::OptionName(LongOptions(), id);
  // insert reports false for an id already in the set. This comes before the shared options are
  // passed on, so they too are refused the second time.
  if (!seen.insert(id).second) return host::message::OptionTwice(name);
  if (host::IsSharedOption(id))
    return host::TakeSharedOption(id, name, v, o.shared);
  long long n = 0;
  switch (id) {
    case Hd0:
    case Hd1:
      // Index 0 or 1. The text is kept as given; its path, geometry and ":ro" are not checked
      // here.
      o.drives[id - Hd0] = v;
      break;
    case Fda:
    case Fdb:
      o.floppies[id - Fda] = v;
      break;
    case Dir:
      o.folder = v;
      break;
    case Dos:
      return TakeDos(v, o);
    case Segment:
      return TakeSegment(v, o);
    case BadSector:
      // Sector 0 is a valid value; the field's default of -1 lies outside what TakeNumber accepts,
      // so it can't be confused with a given sector.
      if (!TakeNumber(v, LLONG_MAX, n))
        return "--bad-sector takes a sector number (LBA), not " + v;
      o.badSector = n;
      break;
    case ThrottleWrites:
      // 0 is refused because in writeBytesPerSecond it means that writes are not slowed.
      if (!TakeNumber(v, UINT32_MAX, n) || n == 0)
        return "--throttle-writes takes bytes a second from 1 to " +
               std::to_string(UINT32_MAX) + ", not " + v;
      o.writeBytesPerSecond = uint32_t(n);
      break;
    case IdeTrace:
      // An empty name would look the same as the option not being given.
      if (v.empty()) return host::message::MissingValue(name);
      o.ideTraceFile = v;
      break;
    case Timeout:
      // The limit of INT_MAX makes the cast to int below lossless.
      if (!TakeNumber(v, INT_MAX, n))
        return "--timeout takes seconds from 0 to " + std::to_string(INT_MAX) +
               ", not " + v;
      o.timeout = int(n);
      break;
    case PcArgs:
      o.pcArguments = Words(v);
      break;
  }
  return {};
}

}  // namespace

const host::OptionTable &OnPcOptionTable() {
  return Table();
}

// The scan is taken up again after each name, so that options and names
// may come in any order, up to "--".
std::string ParseOptions(int argc, char **argv, Options &o) {
  // Clears what an earlier call left. Options are stored as they are met, so after an error o may
  // be partly filled.
  o = {};
  std::set<int> seen;
  std::vector<std::string> positional;
  int at = 1;
  while (at < argc) {
    // Each pass scans a fresh argument list, with argv[0] in front because getopt starts at index
    // 1. For "on-pc qemu --dos 3.20 X.COM -- a b" the passes start at qemu, at --dos and at "--",
    // and the tail becomes " a b".
    std::vector<char *> rest = {argv[0]};
    rest.insert(rest.end(), argv + at, argv + argc);
    int afterTaken = 1;  // in rest, past the last option taken and its value
    const std::string error =
        host::ScanOptions(int(rest.size()), rest.data(), LongOptions(),
                          [&](int id, const std::string &value) {
                            // Inside the callback optind is already past the option and its value.
                            afterTaken = optind;
                            return TakeOption(id, value, o, seen);
                          });
    if (!error.empty()) return error;
    // getopt steps over "--" without a callback, so optind ends one past afterTaken. Comparing
    // with afterTaken keeps a "--" that was taken as an option's value from ending the scan.
    const bool dashes =
        optind == afterTaken + 1 && strcmp(rest[size_t(afterTaken)], "--") == 0;
    // Index 1 of rest is argv[at], hence the minus one.
    at += optind - 1;
    // The bound is tested before argv[at] is read. A lone "-" also ends the scan, but unlike "--"
    // it is not skipped and becomes the first word of the tail.
    if (dashes || at >= argc || strcmp(argv[at], "-") == 0) break;
    positional.push_back(argv[at++]);
  }
  // Each argument gets a blank in front, the first one too, and these blanks count towards the
  // length limit below: "a" and "b" make 4 characters.
  for (int i = at; i < argc; ++i) o.tail += std::string(" ") + argv[i];
  // Comes before the count of names, so --help and --version work without PC and PROGRAM.COM.
  if (o.help || o.version) return {};
  if (positional.size() != 2) return "give PC and PROGRAM.COM (see --help)";
  o.pc = positional[0];
  o.program = positional[1];
  if (o.tail.size() > pc::psp::TailLength)
    return "the program's parameters take " + std::to_string(o.tail.size()) +
           " characters; DOS passes at most " +
           std::to_string(pc::psp::TailLength);
  return {};
}

// The options and exit statuses come from the same tables the rest of the program uses, so a new
// table entry shows up here without an edit to this text.
std::string HelpText() {
  return R"(Usage: on-pc PC PROGRAM.COM [OPTIONS] [-- ARGUMENTS]

Runs a DOS program (DRVCLONE.COM or FLPIMAGE.COM, in build/dos of the
source tree or /usr/share/diskutils/dos once the package is installed)
unchanged on a PC that is not ours, under our own small DOS: PC is qemu
(QEMU with SeaBIOS) or bochs (Bochs with its BIOS). Only DOS is ours; the
firmware, disk controllers, video, keyboard and timer are the PC's. The DOS
boots from a CD on the second IDE channel, so the drives below are exactly
the program's.

)" + host::OptionsHelp(Table()) +
         R"(
Image files are used in place, locked for the run as drvclone and flpimage
lock theirs: either refuses an image or folder the other is using. QEMU's
firmware reports one cylinder fewer than a hard drive has: on-pc says so,
and the program never sees the last one. The files of --screen,
--screenshot and --ide-trace are opened and emptied before the PC starts.

Exit status:
)" + host::ExitStatusText(OnPcExitStatuses);
}

}  // namespace onpc
