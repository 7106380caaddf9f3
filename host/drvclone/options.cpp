// Command-line parsing and the help text.
#include "host/drvclone/options.h"

#include <set>

#include "disk/machine/pc_facts.h"
#include "host/common/errors.h"
#include "host/common/option_scan.h"
#include "host/common/shared_options.h"

namespace host {

namespace {

// Turns the command line into Options and makes the help and version texts. Table is the one
// source of getopt_long's array and of the option rows in the help, while Take holds what a code
// does. ParseOptions has ScanOptions call Take for the options found, then looks for leftover
// arguments, and last checks how the options fit together. The codes without a letter start at
// 256, above any character, so they cannot meet 'h'. Hd0 and Hd1 must stay neighbours in that
// order, because Take uses their difference as the drive index.
enum OptionCode : int {
  Help = 'h',
  Hd0 = 256,
  Hd1,
  Ide,
  Map,
  Demo,
  Version,
};

// The forms of DRIVE, as --help shows them below --hd1.
std::string DriveForms() {
  // The sector size in the text comes from the constant the code computes with, so the two cannot
  // drift apart.
  const std::string sector = std::to_string(pc::SectorBytes);
  return "      DRIVE is PATH, PATH:C/H/S, PATH:ro or PATH:C/H/S:ro.\n" +
         FormRow("PATH",
                 "an image file or a block device (opened exclusively, so a "
                 "mounted or busy device is refused).") +
         FormRow("C/H/S",
                 "the geometry the firmware reports: cylinders 1-1024, heads "
                 "1-256, sectors per track 1-63. Without it the geometry "
                 "follows from the size by the standard LBA-assisted "
                 "translation: 63 sectors per track; 16 heads up to 504 MiB, "
                 "32 up to 1008 MiB, 64 up to 2016 MiB, 128 up to 4032 MiB, "
                 "else 255; cylinders = size / (heads x 63 x " +
                     sector +
                     "), at most 1024 (all the firmware can report). A PATH "
                     "that does not exist is created as a sparse image of C x "
                     "H x S x " +
                     sector +
                     " bytes (so a new image needs C/H/S), and removed again "
                     "at the end when the run wrote nothing to it (and no "
                     "--map describes it). An image smaller than its geometry "
                     "is accepted: sectors past its end answer \"sector not "
                     "found\" to reads and writes; it is never grown.") +
         FormRow(":ro",
                 "read-only: the firmware answers every write with \"write "
                 "protected\" and the file is opened read-only.");
}

const OptionTable &Table() {
  // Built once, at the first call, and kept until the program ends, so the references handed out
  // stay valid. A new row also needs a code in OptionCode and, unless it is a shared option, a
  // case in Take. A row with nullptr in the third place is a plain switch without a value.
  static const OptionTable table = {
      {"hd0", Hd0, "DRIVE", "drive 80h (drive 0)"},
      {"hd1", Hd1, "DRIVE", "drive 81h (drive 1)", 0, DriveForms()},
      KeysRow(""),
      ScreenRow("one of the drives"),
      {"ide", Ide, "ANSWER",
       "how the primary IDE channel answers the program's drive probe at "
       "start-up: present (the default: the drives answer there and their "
       "first sectors are also read past the firmware), absent (no "
       "controller, as in DOSBox) or stuck (the status never shows ready). "
       "With absent or stuck the probe waits 8 seconds for each drive "
       "before the banner"},
      {"map", Map, "FILE",
       "after the pass, write GNU ddrescue mapfiles: FILE for the source, "
       "FILE.target for the target, in bytes at " +
           std::to_string(pc::SectorBytes) +
           " per sector in the linear order of the geometry: '+' on the "
           "target where ddrescue puts it, that is read and written "
           "(source), or moved: read by a test pass, written by a copy "
           "(target); '-' failed; '?' not tried, or read but not on the "
           "target (every sector of a test pass, a sector whose write "
           "failed). A write that did not reach the target (a sector the "
           "device refused, a failed flush, a target another program cut "
           "short or made holes in) is '-' in the target's map, and not '+' "
           "in the source's. So ddrescue -r1 SOURCE TARGET FILE goes on from "
           "FILE after any pass and copies exactly what is not on the "
           "target yet; when the pass moved its range down, drvclone prints "
           "the positions to add (-i BYTES -o 0), which FILE also names in "
           "a comment. A --map file that could not be written is refused at "
           "the start; ddrescuelog reads both maps"},
      ScreenshotRow(""),
      {"demo", Demo, nullptr,
       "make a demo machine in ./demo (source.img with recognisable data "
       "and one unreadable sector, and an empty target.img, 20/16/63 each) "
       "and run on it"},
      {"help", Help, nullptr, "print the options and the exit statuses", 'h'},
      {"version", Version, nullptr, "print the version"},
  };
  return table;
}

const option *LongOptions() {
  // Static because only a pointer leaves the function: a local vector would be gone by the time
  // getopt_long reads it. getopt_long reads up to an entry of zeros, so LongOptionsOf has to
  // supply one.
  static const std::vector<option> options = LongOptionsOf(Table());
  return options.data();
}

// Runs once all options are in, so their order does not matter: "--demo --hd0 a.img" and "--hd0
// a.img --demo" are refused alike.
std::string CheckSettled(const Options &o) {
  if (o.demo && (!o.drive[0].path.empty() || !o.drive[1].path.empty()))
    return message::DemoWithDrives();
  return CheckSharedOptions(o);
}

// The words must match exactly: unlike an option's name, "pres" or "Present" is refused. On a
// refusal o.ide keeps its value.
std::string TakeIde(const std::string &value, Options &o) {
  if (value == "present")
    o.ide = IdeChannel::Present;
  else if (value == "absent")
    o.ide = IdeChannel::Absent;
  else if (value == "stuck")
    o.ide = IdeChannel::Stuck;
  else
    return message::BadIde(value);
  return {};
}

// One option with its value; error or empty. Every option with a value is
// taken once at most.
std::string Take(int code, const std::string &value, Options &o,
                 std::set<int> &seen) {
  // Found from the code rather than taken from argv, so the messages below do not depend on how
  // the option was typed.
  const std::string name = OptionName(LongOptions(), code);
  // insert gives false in second when the code is already there, so "--map a --map b" is refused
  // instead of b silently winning. The three switches are left out, as setting a flag twice
  // changes nothing.
  if (code != Demo && code != Help && code != Version &&
      !seen.insert(code).second)
    return message::OptionTwice(name);
  // Asked before the switch, so a shared code equal to one of drvclone's own would hide that
  // option's case.
  if (IsSharedOption(code)) return TakeSharedOption(code, name, value, o);
  switch (code) {
    case Hd0:
    case Hd1:
      // Hd0 gives index 0 and Hd1 index 1, the places main later numbers as 80h and 81h through
      // OpenDrives.
      return ParseDriveArgument(value, o.drive[code - Hd0]);
    case Ide:
      return TakeIde(value, o);
    case Map:
      // An empty mapFile means that no map is wanted, so accepting an empty value would quietly
      // drop the maps the operator asked for.
      if (value.empty()) return message::MissingValue(name);
      o.mapFile = value;
      return {};
    case Demo:
      // Only noted here. main makes the images after the whole command line has passed, so a later
      // bad option leaves ./demo untouched.
      o.demo = true;
      return {};
    case Help:
      o.help = true;
      return {};
    case Version:
      o.version = true;
      return {};
    // A table row that has neither a shared code nor a case above would end up here: accepted, and
    // without effect.
    default:
      return {};
  }
}

}  // namespace

const OptionTable &DrvcloneOptionTable() {
  return Table();
}

std::string ParseOptions(int argc, char **argv, Options &o) {
  // Starts from the defaults, so nothing the caller left in o survives, not even when an error is
  // returned.
  o = {};
  // Lives outside the callback, since one Take call has to see the codes that earlier calls took.
  std::set<int> seen;
  const std::string error = ScanOptions(
      argc, argv, LongOptions(), [&](int code, const std::string &value) {
        return Take(code, value, o, seen);
      });
  if (!error.empty()) return error;
  // optind is getopt's index of the first argument that is no option. drvclone has no positional
  // arguments, so "drvclone disk.img" is refused by naming disk.img.
  if (optind < argc) return message::UnexpectedArgument(argv[optind]);
  // With --help or --version the combination is not judged: "--help --demo --hd0 a.img" prints the
  // help. An unknown option or a bad value has already been refused above.
  return o.help || o.version ? std::string() : CheckSettled(o);
}

std::string VersionText() {
  // Starting from a std::string makes each + a string join; two plain character pointers could not
  // be added.
  return std::string("drvclone for Linux ") + ProgramVersion() +
         "\nThe DOS hard-drive cloner on a virtual PC.\n";
}

std::string HelpText() {
  // A raw string, printed as it stands: line breaks and indents here are the operator's, and an
  // indent to suit the code would show. The option rows and the exit statuses are put in from
  // their tables, but the prose is fixed text, so a changed refusal or screen rule has to be
  // carried over by hand.
  return R"(Usage: drvclone [--hd0 DRIVE] [--hd1 DRIVE] [--keys TEXT] [--screen FILE]
                [--ide ANSWER] [--map FILE] [--screenshot FILE.png]
       drvclone --demo [--keys TEXT] [--screen FILE] [--ide ANSWER]
                [--map FILE] [--screenshot FILE.png]
       drvclone --help | --version

Runs the DOS hard-drive cloner on a virtual PC whose first two hard drives
(80h and 81h, the cloner's drive 0 and drive 1) are image files or block
devices. The options set up that PC; the cloner asks its own questions.

)" + OptionsHelp(Table()) +
         R"(A long option may be cut to any start that names it alone (--ke TEXT).

In a terminal of at least 80 x 25 the program runs there: its screen in
colour, the line naming both drives (and, during the pass, its progress:
the share done, MiB/s, the time left) below it when there is a 26th row,
else in the terminal's title and once more after the end. Esc, the
function keys and a mouse click reach the program. Ctrl-C is Ctrl-Break
for the program. Without a terminal it runs on --keys alone.

Refusals, before anything is written (exit status 2): an unknown option, a
bad DRIVE or --keys text, a geometry the firmware cannot report, a new image
without a geometry, a path that cannot be opened or created, the same file
or device for both drives (also a disk and one of its partitions, a file
and a loop device over it, loop devices over one file, stacked or not), a
file behind a loop device, a mounted or busy device, a read-only file or
device without :ro, an image or output file another program has locked, a
drive or output file that is TAVO-IMG.FIL or ZO.INI of the folder of a
running flpimage, a --screen FILE that is one of the drives or not a
regular file, a --map or --screenshot file that is one of the drives or
not a regular file, a --map (or its .target) that could not be written or
made in its folder, two of the files of --screen, --map (and its .target)
and --screenshot that are one file.

Exit status:
)" + ExitStatusText(DrvcloneExitStatuses) +
         R"(Every image and device is flushed to stable storage before drvclone ends.
)";
}

}  // namespace host
