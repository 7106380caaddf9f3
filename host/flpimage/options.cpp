// flpimage's command-line parsing and its help text.
#include "host/flpimage/options.h"

#include <set>
#include <string_view>

#include "disk/machine/pc_facts.h"
#include "host/common/errors.h"
#include "host/common/option_scan.h"
#include "host/common/shared_options.h"

namespace host {

namespace {

// The ids that the scan hands to TakeOption. They must differ from 'h', which Table uses directly
// for --help, and from the ids IsSharedOption claims, since TakeOption tests for those before its
// switch.
enum OptionId {
  Fda = 'a',
  Fdb = 'b',
  Dir = 'd',
  Version = 'v',
};

// "368640, 737280, 1228800 or 1474560".
std::string FloppySizes() {
  std::string sizes;
  for (uint8_t i = 0; i < pc::floppy::TypeCount; ++i) {
    // With four types, i = 1 and 2 put a comma before the size, and i = 3, where i + 1 equals
    // TypeCount, puts the word "or".
    if (i) sizes += i + 1 == pc::floppy::TypeCount ? " or " : ", ";
    sizes += std::to_string(FloppyKinds[i].bytes);
  }
  return sizes;
}

// The forms of FLOPPY, as --help shows them below --fdb.
std::string FloppyForms() {
  return "      FLOPPY is PATH, PATH:TYPE, PATH:ro, PATH:TYPE:ro or :TYPE.\n" +
         FormRow("PATH",
                 "an image file or a block device (a block device is opened "
                 "exclusively, so a mounted or busy one is refused). An image "
                 "file is locked for the run.") +
         FormRow("TYPE", FloppyTypeNames() +
                             ": the drive's type. Without it the type follows "
                             "from the size (" +
                             FloppySizes() +
                             " bytes). A PATH that does not exist is created "
                             "as a blank (all-zero) floppy of TYPE, and "
                             "removed again at the end when the run wrote "
                             "nothing to it.") +
         FormRow(":ro",
                 "the floppy's write tab is locked: writes fail as on a "
                 "write-protected floppy, and the file is opened read-only.") +
         FormRow(":TYPE", "alone: a drive of TYPE with no floppy in it.");
}

const OptionTable &Table() {
  // Built on the first call, as its rows call functions, and kept until the program ends, so the
  // returned reference stays valid.
  static const OptionTable table = {
      {"fda", Fda, "FLOPPY", "drive A:"},
      {"fdb", Fdb, "FLOPPY", "drive B:. A drive not given is not installed", 0,
       FloppyForms()},
      {"dir", Dir, "DIR",
       "the folder that is drive C:, the default drive and its current "
       "directory, where TAVO-IMG.FIL and ZO.INI are (default: the working "
       "directory). The folder is locked for the run, so a second flpimage "
       "cannot use it"},
      KeysRow(" (the imager asks once a sector)"),
      ScreenRow("a floppy or DIR's TAVO-IMG.FIL"),
      ScreenshotRow(", the Hebrew letters in the glyphs the program loaded"),
      {"", 0, "PARAMETER...",
       "the program's own command line, for instance /LCD or /LCDOFF (the "
       "display setting kept in DIR's ZO.INI). Without a ZO.INI in DIR they "
       "do nothing, and flpimage says so on standard error"},
      {"help", 'h', nullptr, "print the options and the exit statuses"},
      {"version", Version, nullptr, "print the version"},
  };
  return table;
}

const option *LongOptions() {
  // Static because the returned pointer leads into the vector: a local one would be gone on
  // return. ScanOptions and OptionName both get this array, so ids and names agree.
  static const std::vector<option> options = LongOptionsOf(Table());
  return options.data();
}

// The parameters after "--", as DOS hands them over: each after a blank.
std::string TakeTail(int argc, char **argv, int first, std::string &tail) {
  // Each argument gets one blank in front, so /LCD alone gives a tail of 5 bytes and no argument
  // an empty one. A blank inside a quoted argument looks to the program like one between two
  // arguments.
  for (int i = first; i < argc; ++i) tail += std::string(" ") + argv[i];
  // Tested after the joining, so the message can give the full length; a tail of exactly
  // TailLength bytes passes.
  if (tail.size() > pc::psp::TailLength)
    return message::TailTooLong(tail.size(), pc::psp::TailLength);
  return {};
}

// One option with its value; seen holds each taken, so none is given twice.
std::string TakeOption(int id, const std::string &value, FlpimageOptions &o,
                       std::set<int> &seen) {
  // These two use no value and return before the duplicate test, so giving them twice is no error
  // here.
  if (id == 'h' || id == Version) {
    (id == 'h' ? o.help : o.version) = true;
    return {};
  }
  const std::string name = OptionName(LongOptions(), id);
  if (!seen.insert(id).second) return message::OptionTwice(name);
  // A shared option goes on with its value unchecked, even an empty one; the test for a missing
  // value below covers only --fda, --fdb and --dir.
  if (IsSharedOption(id)) return TakeSharedOption(id, name, value, o);
  if (value.empty()) return message::MissingValue(name);
  switch (id) {
    case Fda:
    case Fdb: {
      // Index 0 is drive A: and 1 is B:, in driveGiven as in drive.
      const int n = id == Fda ? 0 : 1;
      o.driveGiven[n] = true;
      return ParseFloppyArgument(value, o.drive[n]);
    }
    case Dir:
      o.dir = value;
      break;
  }
  return {};
}

}  // namespace

const OptionTable &FlpimageOptionTable() {
  return Table();
}

std::string ParseFlpimageOptions(int argc, char **argv, FlpimageOptions &o) {
  // Back to the defaults, such as dir ".", so nothing of an earlier parse into the same object
  // remains.
  o = {};
  std::set<int> seen;
  const std::string error = ScanOptions(argc, argv, LongOptions(),
                                        [&](int id, const std::string &value) {
                                          return TakeOption(id, value, o, seen);
                                        });
  if (!error.empty()) return error;
  // getopt_long stops at "--" (taking it) or at the first other argument.
  if (optind < argc && std::string_view(argv[optind - 1]) != "--")
    return message::UnknownOption(argv[optind]);
  // Here optind equals argc or is the index just after "--". For flpimage --fda a.img -- /LCD it
  // is 4, argv[3] being the "--", and the tail becomes " /LCD".
  const std::string tailError = TakeTail(argc, argv, optind, o.commandTail);
  if (!tailError.empty()) return tailError;
  // With --help or --version CheckSharedOptions is skipped, as no run follows; an error from the
  // scan or a tail that is too long has been returned above all the same.
  return o.help || o.version ? std::string() : CheckSharedOptions(o);
}

std::string FlpimageVersionText() {
  return std::string("flpimage for Linux ") + ProgramVersion() +
         "\nThe DOS floppy imager on a virtual PC.\n";
}

std::string FlpimageHelpText() {
  // Raw strings print as typed, including the newline right after an opening parenthesis. The
  // option list and the exit statuses come from their tables, but the usage lines and the refusals
  // are plain text that must be edited by hand when an option changes.
  return R"(Usage: flpimage [--fda FLOPPY] [--fdb FLOPPY] [--dir DIR] [--keys TEXT]
                [--screen FILE] [--screenshot FILE.png] [-- PARAMETER...]
       flpimage --help | --version

Runs the DOS floppy imager on a virtual PC whose floppy drives A: and B: are
image files or block devices (a USB floppy drive, /dev/fd0) and whose drive
C: is a folder. The imager asks its own questions: the floppy type, image or
write back, the drive. It makes TAVO-IMG.FIL in DIR from the floppy, or
writes TAVO-IMG.FIL from DIR onto the floppy.

)" + OptionsHelp(Table()) +
         R"(
In a terminal of at least 80 x 25 the program runs there, with the Hebrew
letters drawn once it has loaded its glyphs, and the line naming the
drives below it when there is a 26th row, else in the terminal's title and
once more after the end. Ctrl-C is Ctrl-Break for the program. Without a
terminal it runs on --keys alone.

Refusals, before anything is written (exit status 2): an unknown option, a
bad FLOPPY or --keys text, a file whose size is no floppy type's and no TYPE
given, a new image without TYPE, a path that cannot be opened or created, a
read-only file or device without :ro, the same file or device for both
drives (also a file and a loop device over it, loop devices over one file,
stacked or not, a disk and one of its partitions), a floppy that is DIR's
TAVO-IMG.FIL (also through a link, a hard link or loop devices) or ZO.INI,
a file behind a loop device, a mounted or busy device, an image or a file
of DIR another program has locked, a DIR that is not a folder or that
another flpimage uses, a --screen or --screenshot FILE that is a floppy,
DIR's TAVO-IMG.FIL or ZO.INI, locked by another program or not a regular
file, or that is the other one's file.

Exit status:
)" + ExitStatusText(FlpimageExitStatuses) +
         R"(Every image and device, and what the program wrote in DIR, is flushed to
stable storage before flpimage ends.
)";
}

}  // namespace host
