// Command-line parsing and the help text.
#include "host/options.h"

#include <string_view>

#include "host/errors.h"
#include "vpc/key_script.h"

namespace host {

namespace {

// Takes the value of option at argv[i] ("--opt VALUE" or "--opt=VALUE").
bool TakeValue(int argc, char **argv, int &i, std::string_view name,
               std::string_view inlineValue, bool hasInline, std::string &value,
               std::string &error) {
  // The inline form succeeds even with nothing after the '=', so "--screen=" yields an empty value
  // here. Callers that need text test for that themselves.
  if (hasInline) {
    value = std::string(inlineValue);
    return true;
  }
  // The next word is taken as it stands, even when it looks like an option: in "--keys --demo" the
  // key text is "--demo" and no demo is asked for.
  if (i + 1 >= argc) {
    error = message::MissingValue(std::string(name));
    return false;
  }
  // i is the caller's loop index, passed by reference. Stepping it here makes the loop go on after
  // the value instead of reading it as an option.
  value = argv[++i];
  return true;
}

// Holds the checks that need the whole command line, since options may come in any order: --demo
// can stand before or after --hd0. ParseOptions calls it once its loop is through.
std::string CheckSettled(const Options &o) {
  if (o.demo && (!o.drive[0].path.empty() || !o.drive[1].path.empty()))
    return message::DemoWithDrives();
  // Tests the flag rather than the text, so an empty --keys goes through the parser too. The
  // parsed script is dropped; only its error matters here, and o.keys stays as typed.
  if (o.keysGiven) {
    const vpc::KeyScript script = vpc::ParseKeyScript(o.keys);
    if (!script.error.empty()) return message::BadKeys(script.error);
  }
  return {};
}

}  // namespace

// Walks argv once and returns at the first error, leaving o filled only up to that point. The
// caller can rely on o only when the returned message is empty.
std::string ParseOptions(int argc, char **argv, Options &o) {
  // Clears what an earlier call may have left. The duplicate tests below read keysGiven, mapFile
  // and screenshotFile, so a stale value would make a first use look like a second.
  o = {};
  bool seen[2] = {false, false}, seenScreen = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i], value;
    // Splits at the first '=' only, so a value may hold more of them: "--map=a=b" gives the option
    // "--map" and the value "a=b". A word that does not begin with "--" is never split.
    const size_t eq = arg.find('=');
    const bool hasInline = arg.substr(0, 2) == "--" && eq != arg.npos;
    if (hasInline) {
      // The value must be cut out before arg is shortened to the name. Both are views into argv,
      // so nothing is copied yet.
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    std::string text, error;
    if (arg == "--hd0" || arg == "--hd1") {
      // The digit at index 4 of the name is the drive's index: for "--hd1" it is '1' - '0' = 1, so
      // the argument goes to o.drive[1].
      const int n = arg[4] - '0';
      if (seen[n]) return message::OptionTwice(std::string(arg));
      seen[n] = true;
      if (!TakeValue(argc, argv, i, arg, value, hasInline, text, error))
        return error;
      error = ParseDriveArgument(text, o.drive[n]);
      if (!error.empty()) return error;
    } else if (arg == "--keys") {
      // An empty key text is accepted, so o.keys cannot tell whether the option was already given;
      // keysGiven does.
      if (o.keysGiven) return message::OptionTwice("--keys");
      o.keysGiven = true;
      if (!TakeValue(argc, argv, i, arg, value, hasInline, o.keys, error))
        return error;
    } else if (arg == "--screen") {
      if (seenScreen) return message::OptionTwice("--screen");
      seenScreen = true;
      if (!TakeValue(argc, argv, i, arg, value, hasInline, o.screenFile, error))
        return error;
      // Reached by "--screen=" or by an empty word after --screen; a missing word was already
      // refused by TakeValue.
      if (o.screenFile.empty()) return message::MissingValue("--screen");
    } else if (arg == "--map" || arg == "--screenshot") {
      // The reference picks the field to fill, so both options share the code below. No separate
      // flag is needed: an empty name is refused further down, so a non-empty field means the
      // option was already given.
      std::string &file = arg == "--map" ? o.mapFile : o.screenshotFile;
      if (!file.empty()) return message::OptionTwice(std::string(arg));
      if (!TakeValue(argc, argv, i, arg, value, hasInline, file, error))
        return error;
      if (file.empty()) return message::MissingValue(std::string(arg));
    } else if (arg == "--demo" && !hasInline) {
      // An inline value sends the word on to the unknown-option branch, so "--demo=1" is refused.
      // Giving --demo twice is harmless.
      o.demo = true;
    } else if ((arg == "--help" || arg == "-h") && !hasInline) {
      // Does not end the loop, so a bad option after --help is still reported instead of the help.
      o.help = true;
    } else {
      // Names the word as the user typed it, since arg may have lost its "=value" part. i still
      // points at that word because no branch that takes a value has run.
      return message::UnknownOption(argv[i]);
    }
  }
  // A request for help skips the final checks, so --help together with --demo and --hd0 is no
  // error.
  return o.help ? std::string() : CheckSettled(o);
}

const char *HelpText() {
  // A raw string: line breaks, quotes and backslashes print as they stand, and a closing
  // parenthesis directly followed by a double quote would end it. The size limits for the heads
  // follow from 1024 cylinders: 1024 x 16 x 63 x 512 bytes is 504 MiB, and each doubling of the
  // heads doubles it.
  return R"(Usage: drvclone [--hd0 DRIVE] [--hd1 DRIVE] [--keys TEXT] [--screen FILE]
                [--map FILE] [--screenshot FILE.png]
       drvclone --demo [--keys TEXT] [--screen FILE] [--map FILE]
                [--screenshot FILE.png]
       drvclone --help

Runs the DOS hard-drive cloner on a virtual PC whose first two hard drives
(80h and 81h, the cloner's drive 0 and drive 1) are image files or block
devices. The options set up that PC; the cloner asks its own questions.

  --hd0 DRIVE    drive 80h (drive 0)
  --hd1 DRIVE    drive 81h (drive 1)
      DRIVE is PATH, PATH:C/H/S, PATH:ro or PATH:C/H/S:ro.
      PATH      an image file or a block device (opened exclusively, so a
                mounted or busy device is refused).
      C/H/S     the geometry the firmware reports: cylinders 1-1024, heads
                1-256, sectors per track 1-63. Without it the geometry
                follows from the size by the standard LBA-assisted
                translation: 63 sectors per track; 16 heads up to 504 MiB,
                32 up to 1008 MiB, 64 up to 2016 MiB, 128 up to 4032 MiB,
                else 255; cylinders = size / (heads x 63 x 512), at most
                1024 (all the firmware can report). A PATH that does not
                exist is created as a sparse image of C x H x S x 512 bytes
                (so a new image needs C/H/S). An image smaller than its
                geometry is accepted: sectors past its end answer "sector
                not found" to reads and writes; it is never grown.
      :ro       read-only: the firmware answers every write with
                "write protected" and the file is opened read-only.
  --keys TEXT    keys to type, in order, before any from the terminal. A
                character stands for itself; {Enter} {Esc} {Backspace} {Tab}
                {F1}..{F10} {Up} {Down} {Left} {Right} {Home} {End} {PgUp}
                {PgDn} {Ins} {Del} {Ctrl-A}..{Ctrl-Z} {Key XXXX} (a key word
                in hex) name keys; {Ctrl-Break}; {Click} (left mouse button);
                {Wait N} holds the next key back until the program has asked
                N times whether a key is waiting; {{ is a '{'.
  --screen FILE  when the program ends, write its final 80x25 screen to FILE
                as UTF-8 text: 25 lines, trailing blanks removed.
  --map FILE     after the pass, write GNU ddrescue mapfiles: FILE for the
                source, FILE.target for the target, in bytes at 512 per
                sector in linear order of the geometry: '+' read (source)
                or written (target; read in a test pass), '-' failed, '?'
                not tried (outside the pass's cylinders, or after it
                stopped). ddrescue -r1 SOURCE TARGET FILE retries the bad
                source sectors; ddrescuelog reads both.
  --screenshot FILE.png
                when the program ends, write its final screen as a PNG
                image, as a VGA text screen shows it (720x400: 9x16 cells,
                the 16 text colours, the cursor).
  --demo         make a demo machine in ./demo (source.img with recognisable
                data and one unreadable sector, and an empty target.img,
                20/16/63 each) and run on it.
  --help         this text.

In a terminal (80 columns, at least 26 rows) the program runs there: its
screen in colour, the line below it naming both drives. Ctrl-C is
Ctrl-Break for the program. Without a terminal it runs on --keys alone.

Refusals, before anything is written (exit status 2): an unknown option, a
bad DRIVE or --keys text, a geometry the firmware cannot report, a new image
without a geometry, a path that cannot be opened or created, the same file
or device for both drives (also a disk and one of its partitions), a
mounted or busy device.

Exit status: the program's own (0 done or F3, 1 aborted), or
  2  refused (above)
  3  no terminal, and the keys ran out while the program waited for a key
  4  the virtual PC could not go on
  5  an image or device could not be flushed to stable storage, or a map
     of --map could not be written
  128+N  stopped by signal N (SIGTERM, SIGHUP) after flushing every drive
Every image and device is flushed to stable storage before drvclone ends.
)";
}

}  // namespace host
