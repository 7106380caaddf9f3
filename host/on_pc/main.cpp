// tools/on-pc: runs DRVCLONE.COM or FLPIMAGE.COM, unchanged, on a PC that
// no one here wrote (QEMU or Bochs) under our own small DOS (pcdos/), with
// the user's images as its drives and a folder as its drive C:.
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "host/common/drive_argument.h"
#include "host/common/errors.h"
#include "host/common/floppy_argument.h"
#include "host/common/option_scan.h"
#include "host/common/paths.h"
#include "host/common/screen.h"
#include "host/common/shared_options.h"
#include "host/common/streams.h"
#include "host/flpimage/drives.h"
#include "host/on_pc/boot_cd.h"
#include "host/on_pc/pc_output.h"
#include "host/on_pc/pcs.h"
#include "host/on_pc/run_media.h"
#include "host/on_pc/watcher.h"
#include "vpc/dos_attributes.h"
#include "vpc/key_script.h"

namespace onpc {

namespace {

constexpr int ExitCannotRun = 125;
constexpr size_t TailLimit = 126;
constexpr auto KeysGrace = std::chrono::seconds(5);

// A signal that asks on-pc to end (Ctrl-C, SIGTERM, a closed terminal, any
// other whose default would end it): the run follows it by ending the PC
// first, then on-pc exits 128+N. The faults of on-pc itself (SIGSEGV and
// the like) and SIGKILL end it at once; the PC and the watcher follow.
volatile sig_atomic_t EndSignal = 0;

void TakeEndSignal(int number) {
  EndSignal = number;
}

bool EndsTheRun(int number) {
  switch (number) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGCONT:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGURG:
    case SIGWINCH:
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGTRAP:
    case SIGABRT:
    case SIGSYS:
      return false;
    default:
      return number < 32 || (number >= SIGRTMIN && number <= SIGRTMAX);
  }
}

void CatchEndSignals() {
  struct sigaction a {};
  a.sa_handler = TakeEndSignal;
  sigemptyset(&a.sa_mask);
  for (int number = 1; number < NSIG; ++number)
    if (EndsTheRun(number)) sigaction(number, &a, nullptr);
}

const char Help[] =
    R"(Usage: on-pc PC PROGRAM.COM [OPTIONS] [-- ARGUMENTS]

Runs a DOS program (DRVCLONE.COM or FLPIMAGE.COM, in build/dos of the
source tree or /usr/share/diskutils/dos once the package is installed)
unchanged on a PC that is not ours, under our own small DOS: PC is qemu
(QEMU with SeaBIOS)
or bochs (Bochs with its BIOS). Only DOS is ours; the firmware, disk
controllers, video, keyboard and timer are the PC's. The DOS boots from a CD
on the second IDE channel, so the drives below are exactly the program's.

  --hd0 DRIVE        hard drive 80h (primary master): PATH[:C/H/S][:ro]
  --hd1 DRIVE        hard drive 81h (primary slave), the same way
  --fda FLOPPY       floppy drive A: PATH[:TYPE][:ro], or :TYPE for an
                     empty drive of that type (360K, 720K, 1.2M, 1.44M)
  --fdb FLOPPY       floppy drive B:, the same way
  --dir FOLDER       drive C:, the current directory (default: the working
                     directory): its files are the program's (never the
                     drive images or on-pc's outputs), and what the program
                     writes there is in FOLDER afterwards
  --keys TEXT        keys typed through the PC's keyboard, each when the
                     program waits for one (the key words of drvclone --keys;
                     {Wait N} holds nothing back: every key waits for a read)
  --screen FILE      the final 80x25 screen as text (UTF-8)
  --screenshot FILE  the PC's own picture of the final screen (PNG; QEMU)
  --dos X.Y          the DOS version the program is told (default 6.22)
  --segment HEX      the segment the program is loaded at (its PSP)
  --bad-sector LBA   QEMU: sector LBA of hard drive 80h answers every read
                     with an I/O error (QEMU's blkdebug driver)
  --timeout SECONDS  give up after this long (default 600; 0: never;
                     at most 2147483647)
  --pc-args ARGS     more arguments for the PC's command line, split at
                     blanks (for instance "-icount shift=0" for QEMU)
  --help             this text
  --version          on-pc's version

Image files are used in place, locked for the run as drvclone and flpimage
lock theirs: either refuses an image or folder the other is using. Without
--keys the PC's screen is the terminal (QEMU's curses display, Bochs's term
display) and the user types. QEMU's firmware reports one cylinder fewer
than a hard drive has: on-pc says so, and the program never sees the last
one.

Exit status: the program's exit code, or 125 when the PC could not run it
(a bad option, a PC that is not installed, keys that ran out, a time-out,
a DOS call our DOS does not give, machine state the program did not give
back),
or 128+N when signal N (Ctrl-C, SIGTERM, SIGHUP and the others) ended the
run: the PC is ended first.
)";

struct Options {
  std::string pc, program;
  std::string drives[2], floppies[2];
  std::string folder;
  host::SharedOptions shared;  // --keys, --screen, --screenshot
  uint8_t dosMajor = vpc::Config{}.dosMajor, dosMinor = vpc::Config{}.dosMinor;
  uint16_t segment = 0;
  int64_t badSector = -1;
  int timeout = 600;
  std::vector<std::string> pcArguments;
  std::string tail;
  bool help = false, version = false;
};

enum OptionId {
  Hd0 = 1,
  Hd1,
  Fda,
  Fdb,
  Dir,
  Dos,
  Segment,
  BadSector,
  Timeout,
  PcArgs,
  HelpId,
  VersionId
};

const option LongOptions[] = {
    {"hd0", required_argument, nullptr, Hd0},
    {"hd1", required_argument, nullptr, Hd1},
    {"fda", required_argument, nullptr, Fda},
    {"fdb", required_argument, nullptr, Fdb},
    {"dir", required_argument, nullptr, Dir},
    {"keys", required_argument, nullptr, host::KeysCode},
    {"screen", required_argument, nullptr, host::ScreenCode},
    {"screenshot", required_argument, nullptr, host::ScreenshotCode},
    {"dos", required_argument, nullptr, Dos},
    {"segment", required_argument, nullptr, Segment},
    {"bad-sector", required_argument, nullptr, BadSector},
    {"timeout", required_argument, nullptr, Timeout},
    {"pc-args", required_argument, nullptr, PcArgs},
    {"help", no_argument, nullptr, HelpId},
    {"version", no_argument, nullptr, VersionId},
    {nullptr, 0, nullptr, 0},
};

[[noreturn]] void CannotRun(const std::string &message) {
  fprintf(stderr, "on-pc: %s\n", message.c_str());
  exit(ExitCannotRun);
}

std::vector<std::string> Words(const std::string &text) {
  std::vector<std::string> words;
  std::string word;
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

// Takes option id's value v; the error, or empty.
std::string TakeOption(int id, const std::string &v, Options &o) {
  if (host::IsSharedOption(id))
    return host::TakeSharedOption(id, host::OptionName(LongOptions, id), v,
                                  o.shared);
  const char *value = v.c_str();
  char *end = nullptr;
  switch (id) {
    case Hd0:
      o.drives[0] = v;
      break;
    case Hd1:
      o.drives[1] = v;
      break;
    case Fda:
      o.floppies[0] = v;
      break;
    case Fdb:
      o.floppies[1] = v;
      break;
    case Dir:
      o.folder = v;
      break;
    case Dos: {
      unsigned major = 0, minor = 0;
      char dot = 0;
      int used = 0;
      if (sscanf(value, "%u%c%u%n", &major, &dot, &minor, &used) != 3 ||
          dot != '.' || size_t(used) != v.size() || !Digit(v[0]) ||
          !Digit(v[v.find('.') + 1]) || major > 255 || minor > 99)
        return "--dos takes a version X.Y (for instance 3.20), not " + v;
      o.dosMajor = uint8_t(major);
      o.dosMinor = uint8_t(minor);
      break;
    }
    case Segment: {
      const unsigned long s = strtoul(value, &end, 16);
      if (v.empty() || *end || s == 0 || s > 0xFFFF)
        return "--segment takes a hexadecimal segment (for instance 2000), "
               "not " +
               v;
      o.segment = uint16_t(s);
      break;
    }
    case BadSector: {
      errno = 0;
      const long long s = strtoll(value, &end, 10);
      if (v.empty() || !Digit(v[0]) || *end || errno == ERANGE || s < 0)
        return "--bad-sector takes a sector number (LBA), not " + v;
      o.badSector = s;
      break;
    }
    case Timeout: {
      errno = 0;
      const long long t = strtoll(value, &end, 10);
      if (v.empty() || !Digit(v[0]) || *end || errno == ERANGE || t < 0 ||
          t > INT_MAX)
        return "--timeout takes seconds from 0 to " + std::to_string(INT_MAX) +
               ", not " + v;
      o.timeout = int(t);
      break;
    }
    case PcArgs: {
      const std::vector<std::string> w = Words(v);
      o.pcArguments.insert(o.pcArguments.end(), w.begin(), w.end());
      break;
    }
    case 'h':
    case HelpId:
      o.help = true;
      break;
    case VersionId:
      o.version = true;
      break;
  }
  return {};
}

// Options and the two names may come in any order, up to "--": the scan
// is taken up again after each name.
Options ParseOptions(int argc, char **argv) {
  Options o;
  std::vector<std::string> positional;
  int at = 1;
  while (at < argc) {
    std::vector<char *> rest = {argv[0]};
    rest.insert(rest.end(), argv + at, argv + argc);
    int afterTaken = 1;  // in rest, past the last option taken and its value
    const std::string error =
        host::ScanOptions(int(rest.size()), rest.data(), LongOptions,
                          [&](int id, const std::string &value) {
                            afterTaken = optind;
                            return TakeOption(id, value, o);
                          });
    if (!error.empty()) CannotRun(error);
    const bool dashes =
        optind == afterTaken + 1 && strcmp(rest[size_t(afterTaken)], "--") == 0;
    at += optind - 1;
    if (dashes || at >= argc || strcmp(argv[at], "-") == 0) break;
    positional.push_back(argv[at++]);
  }
  for (int i = at; i < argc; ++i) o.tail += std::string(" ") + argv[i];
  if (o.help || o.version) return o;
  if (positional.size() != 2) CannotRun("give PC and PROGRAM.COM (see --help)");
  o.pc = positional[0];
  o.program = positional[1];
  if (o.tail.size() > TailLimit)
    CannotRun("the program's parameters take " + std::to_string(o.tail.size()) +
              " characters; DOS passes at most " + std::to_string(TailLimit));
  return o;
}

std::vector<uint8_t> ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) CannotRun("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint64_t SizeOf(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    CannotRun("cannot open " + path + ": " + strerror(errno));
  return uint64_t(st.st_size);
}

// Our DOS: beside the build's host programs (build/dos), or where the
// package installs it (/usr/share/diskutils/dos beside /usr/bin).
std::string DosDirectory(const char *self) {
  if (const char *d = getenv("ON_PC_DOS")) return d;
  std::string exe = self;
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) exe.assign(buffer, size_t(n));
  const std::string dir = exe.substr(0, exe.rfind('/'));
  const std::string built = dir + "/../dos/PCDOS.COM";
  if (access(built.c_str(), R_OK) == 0) return built;
  return dir + "/../" + ON_PC_INSTALLED_DOS + "/PCDOS.COM";
}

void TakeDrives(const Options &o, PcSetup &setup) {
  for (int unit = 0; unit < 2; ++unit) {
    if (o.drives[unit].empty()) continue;
    host::DriveArgument a;
    const std::string e = host::ParseDriveArgument(o.drives[unit], a);
    if (!e.empty()) CannotRun(e);
    const std::string notImage =
        NotAnImageFile(unit ? "--hd1" : "--hd0", a.path);
    if (!notImage.empty()) CannotRun(notImage);
    PcHardDrive d;
    d.unit = unit;
    d.path = a.path;
    d.readOnly = a.readOnly;
    const uint64_t size = SizeOf(a.path);
    d.geometry = a.hasGeometry ? a.geometry : host::TranslatedGeometry(size);
    if (d.geometry.cylinders == 0)
      CannotRun(a.path + " is too small for a hard drive");
    if (unit == 0) d.badSector = o.badSector;
    setup.hardDrives.push_back(d);
  }
  if (o.badSector >= 0 && o.drives[0].empty())
    CannotRun("--bad-sector needs --hd0");
  for (int unit = 0; unit < 2; ++unit) {
    if (o.floppies[unit].empty()) continue;
    host::FloppyArgument a;
    const std::string e = host::ParseFloppyArgument(o.floppies[unit], a);
    if (!e.empty()) CannotRun(e);
    if (!a.path.empty()) {
      const std::string notImage =
          NotAnImageFile(unit ? "--fdb" : "--fda", a.path);
      if (!notImage.empty()) CannotRun(notImage);
    }
    PcFloppy f;
    f.unit = unit;
    f.path = a.path;
    f.readOnly = a.readOnly;
    f.kind = a.kind ? a.kind : host::KindOfSize(SizeOf(a.path));
    if (!f.kind)
      CannotRun(a.path +
                " is not the size of a 360K, 720K, 1.2M or 1.44M floppy");
    setup.floppies.push_back(f);
  }
}

std::vector<std::string> ImagesOf(const PcSetup &setup) {
  std::vector<std::string> images;
  for (const PcHardDrive &d : setup.hardDrives) images.push_back(d.path);
  for (const PcFloppy &f : setup.floppies)
    if (!f.path.empty()) images.push_back(f.path);
  return images;
}

// Two drives of one image, a drive or an output file that is a file the
// program or on-pc writes in the folder, or an output file that would
// overwrite an image, the program or the other output: refused before the
// PC starts.
void CheckOutputs(const Options &o, const PcSetup &setup) {
  const std::vector<std::string> images = ImagesOf(setup);
  for (const std::string &image : images)
    if (IsWrittenFolderFile(image, o.folder))
      CannotRun(image + " is a file of --dir " + o.folder +
                " that the program writes: a drive cannot be one");
  for (size_t i = 0; i < images.size(); ++i)
    for (size_t j = i + 1; j < images.size(); ++j)
      if (host::SameFileOrName(images[i], images[j]))
        CannotRun(images[i] + " and " + images[j] +
                  " are one file: two drives cannot share an image");
  for (const host::OutputFile &out :
       {host::OutputFile{"--screen", o.shared.screenFile},
        host::OutputFile{"--screenshot", o.shared.screenshotFile}}) {
    if (out.path.empty()) continue;
    for (const std::string &image : images)
      if (host::SameFileOrName(out.path, image))
        CannotRun(host::message::OutputIsADrive(out.option + " " + out.path));
    if (host::SameFileOrName(out.path, o.program))
      CannotRun(out.option + " " + out.path + ": is the program");
    if (IsWrittenFolderFile(out.path, o.folder))
      CannotRun(host::message::OutputIsFolderFile(
          out.option + " " + out.path, "a file the program or on-pc writes"));
  }
  const std::string e =
      host::CheckOutputsDiffer({{"--screen", o.shared.screenFile},
                                {"--screenshot", o.shared.screenshotFile}});
  if (!e.empty()) CannotRun(e);
}

bool IsComName(const std::string &program) {
  std::string end =
      program.size() >= 4 ? program.substr(program.size() - 4) : "";
  for (char &c : end) c = char(toupper(static_cast<unsigned char>(c)));
  return end == ".COM";
}

// "C:\" and the program's file name in upper case.
std::string DosProgramPath(const std::string &program) {
  std::string name = program.substr(program.rfind('/') + 1);
  for (char &c : name) c = char(toupper(static_cast<unsigned char>(c)));
  return "C:\\" + name;
}

void FillRunBlock(const Options &o, bool qemu,
                  const std::vector<FolderFile> &files, BootCd &cd) {
  pcdos::RunBlock &r = cd.run;
  memcpy(r.magic, pcdos::RunMagic, sizeof r.magic);
  r.dosMajor = o.dosMajor;
  r.dosMinor = o.dosMinor;
  r.loadSegment = o.segment;
  r.outputPort = uint8_t(qemu ? pcdos::OutputPort::DebugConsole
                              : pcdos::OutputPort::Parallel);
  r.keyWaits = o.shared.keysGiven ? 1 : 0;
  const std::string path = DosProgramPath(o.program);
  if (path.size() >= sizeof r.programPath)
    CannotRun("the program's name is too long");
  memcpy(r.programPath, path.data(), path.size());
  r.tailLength = uint8_t(o.tail.size());
  memcpy(r.tail, o.tail.data(), o.tail.size());
  r.tail[o.tail.size()] = '\r';
  size_t at = 0;
  for (const std::string &v : vpc::Config{}.environment) {
    memcpy(r.environment + at, v.c_str(), v.size() + 1);
    at += v.size() + 1;
  }
  r.fileCount = uint8_t(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    memcpy(r.files[i].name, files[i].dosName.c_str(),
           files[i].dosName.size() + 1);
    r.files[i].attributes = files[i].attributes;
    cd.fileBytes.push_back(ReadAll(files[i].hostPath));
    r.files[i].size = uint32_t(cd.fileBytes.back().size());
  }
}

// What the program wrote, into the folder: the host file of that DOS name
// (a new one in upper case) and its attributes beside it.
// An error message, or empty.
std::string WriteBack(const std::string &folder,
                      const std::vector<FolderFile> &files, const PcEvent &e) {
  std::string path = folder + "/" + e.text;
  for (const FolderFile &f : files)
    if (f.dosName == e.text) path = f.hostPath;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(e.bytes.data()),
            std::streamsize(e.bytes.size()));
  out.close();
  if (!out) return "cannot write " + path + " back";
  if (!vpc::StoreAttributes(folder, e.text, e.attributes))
    return "cannot store the attributes of " + path;
  return {};
}

void WriteScreen(const std::string &file, const host::Screen &screen) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << host::ScreenText(screen);
  if (!out) CannotRun("cannot write " + file);
}

struct RunResult {
  bool done = false, exited = false;
  int exitCode = 0;
  host::Screen screen;
  bool haveScreen = false;
  std::string failure;
};

// A firmware that reports fewer cylinders than the image has (SeaBIOS
// keeps the last one back) hides them from the program: said, since a copy
// of the entire drive then leaves them out without a word.
void NoteCylinders(const PcSetup &setup, const PcEvent &e) {
  for (const PcHardDrive &d : setup.hardDrives) {
    if (0x80u + unsigned(d.unit) != e.drive ||
        e.cylinders >= d.geometry.cylinders)
      continue;
    const unsigned kept = d.geometry.cylinders - e.cylinders;
    const std::string last =
        kept == 1 ? "the last cylinder"
                  : "the last " + std::to_string(kept) + " cylinders";
    fprintf(stderr,
            "on-pc: the PC's firmware reports %u of the %u cylinders of hard "
            "drive %02Xh (%s): the program never sees %s, and a copy or test "
            "of the entire drive leaves %s out\n",
            e.cylinders, unsigned(d.geometry.cylinders), e.drive,
            d.path.c_str(), last.c_str(), kept == 1 ? "it" : "them");
  }
}

// Follows the DOS's records while the PC runs; keys go in at each wait.
RunResult Follow(Pc &pc, const PcSetup &setup, const Options &o,
                 const std::vector<vpc::ScriptItem> &keys,
                 const std::vector<FolderFile> &files) {
  RunResult result;
  PcOutput output;
  size_t nextKey = 0;
  PcEvent wait;
  bool typed = false;
  unsigned typedAt = 0;
  // A wait with no key left: the program may still end by itself (a
  // message window that times out), so it is given a while first.
  bool ranOut = false;
  std::chrono::steady_clock::time_point ranOutAt;
  int fd = -1;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (fd < 0) fd = open(setup.outputPath.c_str(), O_RDONLY);
    std::vector<PcEvent> events;
    uint8_t buffer[65536];
    ssize_t n = 0;
    while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
      output.Feed(buffer, size_t(n), events);
    for (PcEvent &e : events) {
      switch (e.kind) {
        case PcEvent::Kind::KeyWait:
          wait = e;
          break;
        case PcEvent::Kind::Screen:
          result.screen = e.screen;
          result.haveScreen = true;
          if (wait.kind != PcEvent::Kind::KeyWait) break;
          // Keys go in when the program waits for one (a read, or its
          // idle call), never at a mere check, so that none is taken by a
          // check or flushed before its question; one at a time.
          if (!wait.check && !(typed && wait.tail == typedAt)) {
            if (nextKey < keys.size()) {
              const std::string err = pc.Type(keys[nextKey++].key);
              if (!err.empty()) result.failure = err;
              typed = true;
              typedAt = wait.tail;
            } else if (!ranOut) {
              ranOut = true;
              ranOutAt = std::chrono::steady_clock::now();
            }
          }
          wait.kind = PcEvent::Kind::Done;
          break;
        case PcEvent::Kind::Exit:
          result.exited = true;
          result.exitCode = e.exitCode;
          break;
        case PcEvent::Kind::File:
          if (const std::string err = WriteBack(o.folder, files, e);
              !err.empty())
            result.failure = err;
          break;
        case PcEvent::Kind::Failure:
          result.failure = "our DOS ended the run: " + e.text;
          break;
        case PcEvent::Kind::Geometry:
          NoteCylinders(setup, e);
          break;
        case PcEvent::Kind::Done:
          result.done = true;
          break;
      }
    }
    if (result.done || !result.failure.empty() || EndSignal) break;
    if (pc.Ended()) {
      result.failure = "the PC ended before the program did";
      break;
    }
    if (ranOut && std::chrono::steady_clock::now() - ranOutAt > KeysGrace) {
      result.failure = "--keys ran out while the program waited for a key";
      break;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (o.timeout && elapsed > std::chrono::seconds(o.timeout)) {
      result.failure =
          "the program did not end within " + std::to_string(o.timeout) + " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (fd >= 0) close(fd);
  return result;
}

std::string WorkDirectory() {
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp ? tmp : "/tmp") + "/on-pc.XXXXXX";
  if (!mkdtemp(pattern.data())) CannotRun("cannot make a scratch folder");
  return pattern;
}

void RemoveWorkDirectory(const PcSetup &setup) {
  if (setup.workDir.empty()) return;
  for (const std::string &file : WorkFiles(setup)) unlink(file.c_str());
  rmdir(setup.workDir.c_str());
}

// --help and --version: written whole, or a failure (a full device).
int PrintText(const std::string &text, const char *option) {
  if (fputs(text.c_str(), stdout) < 0 || fflush(stdout) != 0)
    CannotRun(std::string("cannot write ") + option + ": " + strerror(errno));
  return 0;
}

// What the PC's own log says, for a PC that ended on its own.
std::string PcCause(Pc &pc, const PcSetup &setup, bool ended) {
  if (!ended) return {};
  const std::string cause = pc.LogCause(setup);
  return cause.empty() ? "" : " (the PC said: " + cause + ")";
}

int Run(int argc, char **argv) {
  Options o = ParseOptions(argc, argv);
  if (o.help) return PrintText(Help, "--help");
  if (o.version)
    return PrintText(std::string("on-pc ") + host::ProgramVersion() + "\n",
                     "--version");
  CatchEndSignals();
  std::unique_ptr<Pc> pc(PcNamed(o.pc));
  if (!pc) CannotRun("PC is qemu or bochs, not " + o.pc);
  const vpc::KeyScript script = vpc::ParseKeyScript(o.shared.keys);
  if (!script.error.empty()) CannotRun(host::message::BadKeys(script.error));
  for (const vpc::ScriptItem &item : script.items)
    if (item.kind != vpc::ScriptItem::Kind::Key)
      CannotRun(
          "--keys: a PC's keyboard types keys only ({Click} and "
          "{Ctrl-Break} are the virtual PC's)");
  if (!o.shared.keysGiven && (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)))
    CannotRun(
        "without --keys the PC's screen and keyboard are the terminal, but "
        "standard input or output is no terminal: give --keys");
  if (!o.shared.screenshotFile.empty() && !pc->HasScreenshots())
    CannotRun(o.pc + " gives no picture of its screen: --screenshot is QEMU's");
  if (o.folder.empty()) o.folder = ".";
  PcSetup setup;
  TakeDrives(o, setup);
  CheckOutputs(o, setup);
  setup.interactive = !o.shared.keysGiven;
  setup.extraArguments = o.pcArguments;
  // Locked first: another run's image is refused as in use, whatever
  // the PC leaves beside it.
  for (const PcHardDrive &d : setup.hardDrives)
    if (const std::string e = LockImage(d.path, d.readOnly); !e.empty())
      CannotRun(e);
  for (const PcFloppy &f : setup.floppies)
    if (!f.path.empty())
      if (const std::string e = LockImage(f.path, f.readOnly); !e.empty())
        CannotRun(e);
  const std::string refused = pc->Refusal(setup);
  if (!refused.empty()) CannotRun(refused);

  // Drive images and on-pc's own outputs are never files of C:.
  std::vector<std::string> leaveOut = ImagesOf(setup);
  for (const std::string *out :
       {&o.shared.screenFile, &o.shared.screenshotFile})
    if (!out->empty()) leaveOut.push_back(*out);
  std::vector<FolderFile> files;
  const std::string folderError = ReadFolder(o.folder, leaveOut, files);
  if (!folderError.empty()) CannotRun(folderError);
  if (const std::string e = host::LockFolder(o.folder); !e.empty())
    CannotRun(e);
  BootCd cd;
  cd.dos = ReadAll(DosDirectory(argv[0]));
  cd.program = ReadAll(o.program);
  if (!IsComName(o.program)) CannotRun(o.program + " is not a .COM program");
  if (cd.program.empty() || cd.program.size() > pcdos::MaxProgramBytes)
    CannotRun(o.program + " takes " + std::to_string(cd.program.size()) +
              " bytes; a .COM takes 1 to " +
              std::to_string(pcdos::MaxProgramBytes));
  FillRunBlock(o, o.pc == "qemu", files, cd);
  setup.workDir = WorkDirectory();
  setup.cdPath = setup.workDir + "/boot.iso";
  setup.outputPath = setup.workDir + "/out.bin";
  {
    const std::vector<uint8_t> image = CdImage(cd);
    std::ofstream out(setup.cdPath, std::ios::binary);
    out.write(reinterpret_cast<const char *>(image.data()),
              std::streamsize(image.size()));
    if (!out) {
      RemoveWorkDirectory(setup);
      CannotRun("cannot write " + setup.cdPath);
    }
  }
  const std::string started = pc->Start(setup);
  if (pc->Process() > 0) {
    std::vector<std::string> left = pc->LeftBehind(setup);
    for (const std::string &f : WorkFiles(setup)) left.push_back(f);
    WatchOver(pc->Process(), left, setup.workDir);
  }
  if (!started.empty()) {
    pc->Stop(false);
    PcStopped();
    RemoveWorkDirectory(setup);
    CannotRun(started);
  }
  RunResult r = Follow(*pc, setup, o, script.items, files);
  if (r.done && r.exited && !o.shared.screenshotFile.empty()) {
    const std::string e = pc->Screenshot(o.shared.screenshotFile);
    if (!e.empty()) r.failure = e;
  }
  const std::string cause = PcCause(*pc, setup, !r.done && pc->Ended());
  pc->Stop(r.done);
  PcStopped();
  RemoveWorkDirectory(setup);
  if (!o.shared.screenFile.empty() && r.haveScreen)
    WriteScreen(o.shared.screenFile, r.screen);
  if (EndSignal) {
    fprintf(stderr, "on-pc: ended by signal %d (%s); the PC was stopped\n",
            int(EndSignal), strsignal(EndSignal));
    return 128 + EndSignal;
  }
  // The PC's display leaves the terminal with its window: the final screen
  // stays in view as text.
  if (setup.interactive && r.haveScreen)
    fputs(host::ScreenText(r.screen).c_str(), stdout);
  if (!r.failure.empty()) CannotRun(r.failure + cause);
  if (!r.exited) CannotRun("the DOS ended without the program's exit code");
  return r.exitCode;
}

}  // namespace

}  // namespace onpc

int main(int argc, char **argv) {
  // A closed standard stream would be the next file opened: an image, the
  // screen file, QEMU's own images, which its messages would then overwrite.
  host::KeepStandardDescriptorsTaken(onpc::ExitCannotRun);
  return onpc::Run(argc, argv);
}
