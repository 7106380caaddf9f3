// flpimage's command-line parsing and its help text.
#include "host/flpimage_options.h"

#include <string_view>

#include "host/errors.h"
#include "vpc/key_script.h"

namespace host {

namespace {

constexpr size_t kTailLimit = 126;  // DOS's command tail, without its CR

// A value given as "--opt VALUE" or "--opt=VALUE".
struct ValueReader {
  int argc;
  char **argv;
  // A reference to the parsing loop's own index, so that a value taken from the next argument is
  // skipped by the loop.
  int &i;
  bool hasInline;
  std::string_view inlineValue;

  // Succeeds with an empty value for "--dir=", so callers that need text must test for it. On
  // failure error is set and value is left as it was.
  bool Take(std::string_view name, std::string &value, std::string &error) {
    if (hasInline) {
      value = std::string(inlineValue);
      return true;
    }
    if (i + 1 >= argc) {
      error = message::MissingValue(std::string(name));
      return false;
    }
    // The next argument is taken as it stands, even when it begins with "--".
    value = argv[++i];
    return true;
  }
};

// Everything after "--", as DOS hands it over: a blank, then the parameters
// separated by blanks.
std::string TakeTail(int argc, char **argv, int first, std::string &tail) {
  // One parameter "/LCD" gives " /LCD"; without parameters the tail stays empty.
  for (int i = first; i < argc; ++i) tail += std::string(" ") + argv[i];
  // The blanks are part of the count, so a single parameter may have up to 125 characters.
  if (tail.size() > kTailLimit)
    return "the program's parameters (after --) take " +
           std::to_string(tail.size()) + " characters; DOS passes at most " +
           std::to_string(kTailLimit);
  return {};
}

// The caller passes n as 0 for A: and 1 for B:. A repeat is refused before its value is read.
std::string TakeDrive(ValueReader &reader, std::string_view name,
                      FlpimageOptions &o, int n) {
  if (o.driveGiven[n]) return message::OptionTwice(std::string(name));
  o.driveGiven[n] = true;
  std::string text, error;
  if (!reader.Take(name, text, error)) return error;
  return ParseFloppyArgument(text, o.drive[n]);
}

}  // namespace

// Walks argv once. Each turn handles one option, together with its value if that is a separate
// argument, and the first error ends the parse.
std::string ParseFlpimageOptions(int argc, char **argv, FlpimageOptions &o) {
  o = {};
  // These two options have no "given" field in FlpimageOptions, so repeats are tracked here;
  // --keys uses keysGiven, which the rest of the function reads too.
  bool seenDir = false, seenScreen = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i], value;
    // Tested before any option, and the loop ends here, so what looks like an option after "--"
    // goes to the program.
    if (arg == "--") {
      const std::string error = TakeTail(argc, argv, i + 1, o.commandTail);
      if (!error.empty()) return error;
      break;
    }
    // Only the first '=' splits: "--dir=/a=b" gives the name "--dir" and the value "/a=b". An
    // argument not starting with "--" is left whole.
    const size_t eq = arg.find('=');
    const bool hasInline = arg.substr(0, 2) == "--" && eq != arg.npos;
    if (hasInline) {
      // The value has to be cut out first, as the next line shortens arg to the part before the
      // '='.
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    // Made anew for each argument; both views point into argv, which outlives them.
    ValueReader reader{argc, argv, i, hasInline, value};
    std::string error;
    if (arg == "--fda" || arg == "--fdb") {
      error = TakeDrive(reader, arg, o, arg == "--fda" ? 0 : 1);
    } else if (arg == "--dir") {
      if (seenDir) return message::OptionTwice("--dir");
      seenDir = true;
      // The && keeps the error from Take when there was no value at all; the second test is for a
      // value that is there but empty.
      if (reader.Take(arg, o.dir, error) && o.dir.empty())
        error = message::MissingValue("--dir");
    } else if (arg == "--keys") {
      if (o.keysGiven) return message::OptionTwice("--keys");
      o.keysGiven = true;
      // The result can be ignored because a failure also sets error, which is tested after the
      // chain. An empty text is let through.
      reader.Take(arg, o.keys, error);
    } else if (arg == "--screen") {
      if (seenScreen) return message::OptionTwice("--screen");
      seenScreen = true;
      if (reader.Take(arg, o.screenFile, error) && o.screenFile.empty())
        error = message::MissingValue("--screen");
    } else if ((arg == "--help" || arg == "-h") && !hasInline) {
      // The loop goes on, so a bad option after --help is still refused. With a value, as in
      // "--help=x", the option does not match and ends up as unknown.
      o.help = true;
    } else {
      // Reports the argument as typed, since arg may have lost its part from the '=' on.
      error = message::UnknownOption(argv[i]);
    }
    if (!error.empty()) return error;
  }
  // Key text is checked only when there is some to use, and not when just the help is wanted.
  if (o.help || !o.keysGiven) return {};
  // Parsed here only to find errors before anything is opened; the script is dropped and o.keys
  // keeps the text.
  const vpc::KeyScript script = vpc::ParseKeyScript(o.keys);
  return script.error.empty() ? std::string() : message::BadKeys(script.error);
}

// Returns a string literal, which lasts as long as the program and is not to be freed.
const char *FlpimageHelpText() {
  return R"(Usage: flpimage [--fda FLOPPY] [--fdb FLOPPY] [--dir DIR] [--keys TEXT]
                [--screen FILE] [-- PARAMETER...]
       flpimage --help

Runs the DOS floppy imager on a virtual PC whose floppy drives A: and B: are
image files or block devices (a USB floppy drive, /dev/fd0) and whose drive
C: is a folder. The imager asks its own questions: the floppy type, image or
write back, the drive. It makes TAVO-IMG.FIL in DIR from the floppy, or
writes TAVO-IMG.FIL from DIR onto the floppy.

  --fda FLOPPY   drive A:
  --fdb FLOPPY   drive B:
      FLOPPY is PATH, PATH:TYPE, PATH:ro, PATH:TYPE:ro or :TYPE.
      PATH      an image file or a block device (a block device is opened
                exclusively, so a mounted or busy one is refused).
      TYPE      360K, 720K, 1.2M or 1.44M: the drive's type. Without it
                the type follows from the size (368640, 737280, 1228800
                or 1474560 bytes). A PATH that does not exist is created
                as a blank (all-zero) floppy of TYPE.
      :ro       the floppy's write tab is locked: writes fail as on a
                write-protected floppy, and the file is opened read-only.
      :TYPE     alone: a drive of TYPE with no floppy in it.
      A drive not given is not installed.
  --dir DIR      the folder that is drive C:, the default drive and its
                current directory, where TAVO-IMG.FIL and ZO.INI are
                (default: the working directory).
  --keys TEXT    keys to type, in order, before any from the terminal. A
                character stands for itself; {Enter} {Esc} {F1}..{F10}
                {PgUp} {PgDn} {Up} {Down} ... {Key XXXX} (a key word in hex)
                name keys; {Wait N} holds the next key back until the
                program has asked N times whether a key is waiting (the
                imager asks once a sector); {{ is a '{'.
  --screen FILE  when the program ends, write its final 80x25 screen to FILE
                as UTF-8 text: 25 lines, trailing blanks removed.
  -- PARAMETER...  the program's own command line, e.g. /LCD or /LCDOFF
                (the display setting kept in DIR's ZO.INI).
  --help         this text.

In a terminal (80 columns, at least 26 rows) the program runs there, with
the Hebrew letters drawn once it has loaded its glyphs. Ctrl-C is
Ctrl-Break for the program. Without a terminal it runs on --keys alone.

Refusals, before anything is written (exit status 2): an unknown option, a
bad FLOPPY or --keys text, a file whose size is no floppy type's and no TYPE
given, a new image without TYPE, a path that cannot be opened or created,
the same file or device for both drives, a floppy that is DIR's
TAVO-IMG.FIL, a DIR that is not a folder, a mounted or busy device.

Exit status: the program's own (0 completed, 1 failed), or
  2  refused (above)
  3  no terminal, and the keys ran out while the program waited for a key
  4  the virtual PC could not go on
  5  an image or device could not be flushed to stable storage
  128+N  stopped by signal N (SIGTERM, SIGHUP) after flushing every drive
Every image and device is flushed to stable storage before flpimage ends.
)";
}

}  // namespace host
