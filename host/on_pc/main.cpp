// tools/on-pc: runs DRVCLONE.COM or FLPIMAGE.COM, unchanged, on a PC that
// no one here wrote (QEMU or Bochs) under our own small DOS (pcdos/), with
// the user's images as its drives and a folder as its drive C:.
#include <fcntl.h>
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
#include "host/common/paths.h"
#include "host/common/screen.h"
#include "host/common/shared_options.h"
#include "host/common/streams.h"
#include "host/flpimage/drives.h"
#include "host/on_pc/boot_cd.h"
#include "host/on_pc/ide_trace.h"
#include "host/on_pc/options.h"
#include "host/on_pc/pc_output.h"
#include "host/on_pc/pcs.h"
#include "host/on_pc/run_media.h"
#include "host/on_pc/watcher.h"
#include "vpc/dos_attributes.h"
#include "vpc/key_script.h"

namespace onpc {

namespace {

// Counted from the first wait that found no key left; later waits do not start it again.
constexpr auto KeysGrace = std::chrono::seconds(5);

// A signal that asks on-pc to end (Ctrl-C, SIGTERM, a closed terminal, any
// other whose default would end it): the run follows it by ending the PC
// first, then on-pc exits 128+N. The faults of on-pc itself (SIGSEGV and
// the like) and SIGKILL end it at once; the PC and the watcher follow.
volatile sig_atomic_t EndSignal = 0;

// Does nothing but store the number, as little else is allowed in a signal handler. Follow looks
// at EndSignal on each pass of its loop, about every 2 ms, and Run turns it into the exit status.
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

// Ends by exit(), which does not unwind the stack: destructors of Run's locals, the Pc among them,
// do not run, and a scratch folder already made stays.
[[noreturn]] void CannotRun(const std::string &message) {
  fprintf(stderr, "on-pc: %s\n", message.c_str());
  exit(ExitCannotRun);
}

std::vector<uint8_t> ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) CannotRun("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Ends on-pc when the file is not there, so asking for the size is also the test that an image
// exists.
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
  if (o.writeBytesPerSecond && setup.hardDrives.empty())
    CannotRun("--throttle-writes needs --hd0 or --hd1");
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

// The files on-pc writes, by option.
std::vector<host::OutputFile> OutputsOf(const Options &o) {
  return {{"--screen", o.shared.screenFile},
          {"--screenshot", o.shared.screenshotFile},
          {"--ide-trace", o.ideTraceFile}};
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
  const std::vector<host::OutputFile> outputs = OutputsOf(o);
  for (const host::OutputFile &out : outputs) {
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
  const std::string e = host::CheckOutputsDiffer(outputs);
  if (!e.empty()) CannotRun(e);
}

// Each output opened and emptied before the PC starts: one that cannot be
// written is refused before the program has done anything, and a run that
// is killed leaves no earlier run's file behind.
void EmptyOutputs(const Options &o) {
  for (const host::OutputFile &out : OutputsOf(o)) {
    if (out.path.empty()) continue;
    const int fd = open(out.path.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY,
                        0644);
    if (fd < 0)
      CannotRun(host::message::CannotWrite(out.option + " " + out.path,
                                           host::ErrorOf(errno)));
    close(fd);
  }
}

// Compares the last four characters without regard to case, so "x.com" passes; a shorter name
// gives an empty ending and fails. The cast is needed because toupper is undefined for negative
// char values.
bool IsComName(const std::string &program) {
  std::string end =
      program.size() >= 4 ? program.substr(program.size() - 4) : "";
  for (char &c : end) c = char(toupper(static_cast<unsigned char>(c)));
  return end == ".COM";
}

// "C:\" and the program's file name in upper case.
std::string DosProgramPath(const std::string &program) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  // "build/dos/drvclone.com" becomes "C:\DRVCLONE.COM".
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
  // The name for a file the program made. A file that was there at the start keeps its host name:
  // DOS's NOTES.TXT goes back into notes.txt instead of making a second file beside it.
  std::string path = folder + "/" + e.text;
  for (const FolderFile &f : files)
    if (f.dosName == e.text) path = f.hostPath;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(e.bytes.data()),
            std::streamsize(e.bytes.size()));
  // Closing flushes, so the test below also sees a disk that filled up on the last bytes; a failed
  // open leaves the stream failed as well.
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

// The PC's IDE trace as the commands it holds, into file; false when it
// could not be written. Nothing without --ide-trace.
bool WriteIdeCommands(const PcSetup &setup, const std::string &file) {
  if (!setup.traceIde) return true;
  std::ifstream trace(IdeTracePath(setup));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << IdeCommands(trace);
  out.close();
  return bool(out);
}

// What Follow learned. done means that the DOS reported its end, exited that the program's exit
// code came; a good run has both and an empty failure. screen is the latest one received and
// counts only with haveScreen.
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

// mkdtemp replaces the six X's in place, hence data(); the folder it makes is open to this user
// alone.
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
  Options o;
  if (const std::string e = ParseOptions(argc, argv, o); !e.empty())
    CannotRun(e);
  if (o.help) return PrintText(HelpText(), "--help");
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
  setup.writeBytesPerSecond = o.writeBytesPerSecond;
  setup.traceIde = !o.ideTraceFile.empty();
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
  for (const host::OutputFile &out : OutputsOf(o))
    if (!out.path.empty()) leaveOut.push_back(out.path);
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
  EmptyOutputs(o);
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
  const bool traced = WriteIdeCommands(setup, o.ideTraceFile);
  RemoveWorkDirectory(setup);
  if (!traced) CannotRun("cannot write --ide-trace " + o.ideTraceFile);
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
