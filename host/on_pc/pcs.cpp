/*
 * Runs a boot CD and drive images in QEMU or Bochs behind the Pc interface. Start turns a PcSetup
 * into arguments or a configuration file and forks the emulator, Type and Screenshot act on the
 * running process, and Stop ends and reaps it. QEMU is steered by JSON lines over a Unix socket,
 * while a thread reads Bochs's pseudo-terminals, finds the one that takes keys and shares it with
 * Type under a mutex. Refusal belongs before Start, which does not repeat its checks. The child
 * helpers set the stored pid to -1 once the child is reaped, and Ended, Process and Stop go by
 * that.
 */
#include "host/on_pc/pcs.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "host/on_pc/boot_cd.h"
#include "host/on_pc/ide_trace.h"
#include "host/on_pc/pc_keys.h"
#include "host/on_pc/watcher.h"

namespace onpc {

namespace {

constexpr const char *BochsBios = "/usr/share/bochs/BIOS-bochs-latest";
constexpr const char *BochsVgaBios = "/usr/share/bochs/VGABIOS-lgpl-latest";

bool OnPath(const std::string &program) {
  const char *path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    // Without a further colon find gives npos, which min turns into the string's end. For
    // "/usr/bin:/bin" the entries are 0 to 8 and 9 to 13; start then becomes 14, past the size of
    // 13, and the loop ends.
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate =
        dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Starts argv; quiet: its input from /dev/null, its output into logPath.
pid_t Spawn(const std::vector<std::string> &argv, bool quiet,
            const std::string &logPath) {
  // The pointer list is built before the fork and points into argv's strings, so the child has it
  // ready in its own copy of the memory.
  std::vector<char *> args;
  for (const std::string &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  // Taken before the fork: the child compares it with its parent then, and so notices an on-pc
  // that ended in between.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  // The parent leaves here, also with -1 from a failed fork, which ChildEnded counts as an ended
  // child.
  if (pid != 0) return pid;
  EndWithParent(parent);
  if (quiet) {
    const int devnull = open("/dev/null", O_RDONLY);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(devnull, 0);
    // Both streams share one open file and so one write position; neither overwrites the other's
    // lines.
    dup2(log, 1);
    dup2(log, 2);
  }
  execvp(args[0], args.data());
  // Reached only when execvp failed. _exit leaves out on-pc's exit handlers and its copied stdio
  // buffers, which belong to the parent.
  _exit(127);
}

// Reaps the child without waiting. The pid becomes -1 at that moment because the system may give
// the number to another process, which a later kill would hit. A pid of 0 or less (not started,
// fork failed, already reaped) counts as ended.
bool ChildEnded(pid_t &pid) {
  if (pid <= 0) return true;
  int status;
  if (waitpid(pid, &status, WNOHANG) == pid) {
    pid = -1;
    return true;
  }
  return false;
}

// Gives the child up to 3 s to end; true when it has.
bool AwaitChild(pid_t &pid) {
  for (int i = 0; i < 300 && !ChildEnded(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // ChildEnded has set pid to -1 if it reaped the child, so pid itself holds the answer.
  return pid <= 0;
}

// Waits for the child to end (when it is ending by itself, up to 3 s);
// then SIGTERM, SIGKILL after 3 s more.
void EndChild(pid_t &pid, bool ending) {
  // With ending false the first wait is left out and SIGTERM goes at once. With ending true a
  // child that ignores everything takes about 6 s to reach SIGKILL.
  if (pid <= 0 || (ending && AwaitChild(pid))) return;
  kill(pid, SIGTERM);
  if (AwaitChild(pid)) return;
  if (pid > 0) {
    kill(pid, SIGKILL);
    // This wait has no time limit: SIGKILL cannot be caught or ignored, and the child must be
    // reaped before its pid is forgotten.
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

// The lines of a log that name an error (at most three), or its last line.
std::string ErrorLines(const std::string &path) {
  std::ifstream in(path);
  std::string line, last, found;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    last = line;
    // "rror" finds both "Error" and "error". The break counts a line once even if it holds several
    // of the words. A missing or empty log gives no lines and so an empty result.
    for (const char *word : {"rror", "PANIC", "Failed", "failed", "cannot"})
      if (line.find(word) != std::string::npos && count < 3) {
        found += (found.empty() ? "" : "; ") + line;
        ++count;
        break;
      }
  }
  return found.empty() ? last : found;
}

// ---------------------------------------------------------------------------
// QEMU: the CD on the secondary channel; keys, pictures and the end through
// its QMP socket.

const char *QemuDriveType(const host::FloppyKind *kind) {
  // QEMU's floppy drives are 3.5" (1.44M, for 720K too) or 5.25" (1.2M,
  // for 360K too).
  return kind->type == vpc::Floppy1440K || kind->type == vpc::Floppy720K
             ? "144"
             : "120";
}

// Start connects the QMP socket, and Type, Screenshot and Stop then send their commands over it.
// Each command waits for its answer, so only one is ever under way.
class Qemu : public Pc {
 public:
  std::string Refusal(const PcSetup &setup) const override {
    if (!OnPath("qemu-system-i386"))
      return "QEMU (qemu-system-i386) is not installed (apt-get install "
             "qemu-system-x86)";
    for (const PcHardDrive &d : setup.hardDrives)
      if (d.readOnly)
        return "QEMU has no write-protected IDE hard drive (\"Block node is "
               "read-only\"): " +
               d.path + ":ro cannot be given to it";
    return {};
  }

  bool HasScreenshots() const override { return true; }

  std::string Start(const PcSetup &setup) override {
    socket_ = setup.workDir + "/qmp.sock";
    // The CD's index=2 is the master of the secondary channel, which leaves both units of ide.0 to
    // the hard drives. With wait=off QEMU boots without waiting for a client on the socket. With
    // -no-reboot it exits when the program restarts the machine.
    std::vector<std::string> a = {
        "qemu-system-i386",
        "-machine",
        "pc",
        "-m",
        std::to_string(PcMemoryMiB),
        "-no-reboot",
        "-net",
        "none",
        "-boot",
        "d",
        "-display",
        setup.interactive ? "curses" : "none",
        "-drive",
        "file=" + setup.cdPath +
            ",format=raw,if=ide,index=2,media=cdrom,readonly=on",
        "-debugcon",
        "file:" + setup.outputPath,
        "-qmp",
        "unix:" + socket_ + ",server=on,wait=off"};
    for (const PcHardDrive &d : setup.hardDrives) {
      // The id ties the two options together: if=none makes a drive that is attached to nothing
      // until the -device naming it. Unit 1 gives id=hd1 and unit=1.
      const std::string id = "hd" + std::to_string(d.unit);
      std::string file = "file=" + d.path + ",format=raw";
      // Sector 0 is a valid choice, so -1 stands for none. The image is then reached through
      // QEMU's blkdebug driver, which fails reads of that sector with errno 5, the I/O error.
      if (d.badSector >= 0) {
        const std::string config = setup.workDir + "/" + id + ".blkdebug";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before QEMU reads it.
        std::ofstream(config) << "[inject-error]\nevent = \"read_aio\"\n"
                                 "errno = \"5\"\nsector = \""
                              << d.badSector << "\"\n";
        file = "format=raw,file.driver=blkdebug,file.config=" + config +
               ",file.image.filename=" + d.path;
      }
      // One throttle group: the drives share the rate, as on one channel.
      if (setup.writeBytesPerSecond)
        file += ",throttling.bps-write=" +
                std::to_string(setup.writeBytesPerSecond) +
                ",throttling.group=writes";
      // The geometry is given outright, as QEMU would otherwise guess one from the image.
      a.insert(
          a.end(),
          {"-drive",
           file + ",if=none,id=" + id + (d.readOnly ? ",readonly=on" : ""),
           "-device",
           "ide-hd,drive=" + id + ",bus=ide.0,unit=" + std::to_string(d.unit) +
               ",cyls=" + std::to_string(d.geometry.cylinders) +
               ",heads=" + std::to_string(d.geometry.heads) +
               ",secs=" + std::to_string(d.geometry.sectors)});
    }
    for (const PcFloppy &f : setup.floppies) {
      const std::string id = "fd" + std::to_string(f.unit);
      std::string device = "floppy,unit=" + std::to_string(f.unit) +
                           ",drive-type=" + QemuDriveType(f.kind);
      // With an empty path only the -device is added: the drive exists, with no floppy in it.
      if (!f.path.empty()) {
        a.insert(a.end(),
                 {"-drive", "file=" + f.path + ",format=raw,if=none,id=" + id +
                                (f.readOnly ? ",readonly=on" : "")});
        device += ",drive=" + id;
      }
      a.insert(a.end(), {"-device", device});
    }
    if (setup.traceIde) {
      for (const char *event : IdeTraceEvents)
        a.insert(a.end(), {"-trace", event});
      // Without -D the trace lines would go to standard error and mix with QEMU's messages.
      a.insert(a.end(), {"-D", IdeTracePath(setup)});
    }
    a.insert(a.end(), setup.extraArguments.begin(), setup.extraArguments.end());
    // An interactive QEMU keeps the user's terminal for its curses display, so qemu.log is written
    // only in the quiet case.
    pid_ = Spawn(a, !setup.interactive, setup.workDir + "/qemu.log");
    const std::string error = Connect();
    // A QEMU that has already exited explains itself better in its log than through a socket
    // error. If it still runs, the socket's error is returned and the process stays until Stop.
    if (!error.empty() && Ended())
      return "QEMU did not start: " + LogCause(setup);
    return error;
  }

  // All scan codes of the key word go into one send-key, which presses them together. Codes 42 and
  // 30 become two number entries joined by a comma.
  std::string Type(uint16_t keyWord) override {
    std::string keys;
    for (uint8_t code : ScanCodesOf(keyWord))
      keys += std::string(keys.empty() ? "" : ",") +
              "{\"type\":\"number\",\"data\":" + std::to_string(code) + "}";
    return Command("{\"execute\":\"send-key\",\"arguments\":{\"keys\":[" +
                   keys + "]}}");
  }

  std::string Screenshot(const std::string &png) override {
    return Command(
        "{\"execute\":\"screendump\",\"arguments\":{\"filename\":\"" + png +
        "\",\"format\":\"png\"}}");
  }

  // The argument is not needed, since quit serves in both cases. Only an answered quit earns the 3
  // s of waiting before SIGTERM. A second call, such as the destructor's, finds fd_ and pid_ at -1
  // and does nothing.
  void Stop(bool) override {
    bool quitting = false;
    if (fd_ >= 0) {
      quitting = Command("{\"execute\":\"quit\"}").empty();
      close(fd_);
      fd_ = -1;
    }
    EndChild(pid_, quitting);
  }

  bool Ended() override { return ChildEnded(pid_); }

  pid_t Process() const override { return pid_; }

  std::vector<std::string> LeftBehind(const PcSetup &) const override {
    return {};
  }

  std::string LogCause(const PcSetup &setup) const override {
    return ErrorLines(setup.workDir + "/qemu.log");
  }

  ~Qemu() override { Stop(false); }

 private:
  // Tries for about 5 s (500 times 10 ms), because QEMU makes the socket some time after its
  // start. Looking at Ended first gives up at once on a QEMU that has exited. QMP sends a
  // greeting, then takes no other command until qmp_capabilities is done.
  std::string Connect() {
    for (int i = 0; i < 500; ++i) {
      if (Ended()) return "QEMU ended at its start";
      fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
      if (connect(fd_, reinterpret_cast<sockaddr *>(&address),
                  sizeof address) == 0) {
        std::string greeting;
        if (!ReadLine(greeting)) return "QEMU's QMP socket gave no greeting";
        return Command("{\"execute\":\"qmp_capabilities\"}");
      }
      close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "QEMU's QMP socket did not open";
  }

  // Reads byte by byte so that nothing after the newline is taken and no rest must be kept between
  // calls. It blocks until a line is there; false means the socket closed or failed.
  bool ReadLine(std::string &line) {
    line.clear();
    char c;
    while (read(fd_, &c, 1) == 1) {
      if (c == '\n') return true;
      line += c;
    }
    return false;
  }

  // A command and its answer; events before the answer are passed over.
  std::string Command(const std::string &json) {
    const std::string text = json + "\n";
    // Not write: a socket QEMU closed must not raise SIGPIPE, which ends
    // the run as a signal from outside does.
    if (fd_ < 0 || send(fd_, text.data(), text.size(), MSG_NOSIGNAL) !=
                       ssize_t(text.size()))
      return "QEMU's QMP socket is closed";
    // Lines are read until one holds "return" or "error". An event line followed by {"return": {}}
    // thus gives an empty string, which means success.
    std::string line;
    while (ReadLine(line)) {
      if (line.find("\"return\"") != std::string::npos) return {};
      if (line.find("\"error\"") != std::string::npos)
        return "QEMU refused " + json + ": " + line;
    }
    return "QEMU's QMP socket closed";
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string socket_;
};

// ---------------------------------------------------------------------------
// Bochs: the CD on ata1; its terminal display under a pseudo-terminal that
// takes the keys; records through the parallel port's file.

const char *BochsFloppyType(const host::FloppyKind *kind) {
  switch (kind->type) {
    case vpc::Floppy360K:
      return "360k";
    case vpc::Floppy720K:
      return "720k";
    case vpc::Floppy1200K:
      return "1_2";
    default:
      return "1_44";
  }
}

// Start launches drain_ last, and that thread reads both terminals until Stop. It alone sets
// screen_ while it runs, so it reads it without the lock, while Type on the caller's thread takes
// mutex_. master_ is set before the thread starts and closed after it is joined.
class Bochs : public Pc {
 public:
  std::string Refusal(const PcSetup &setup) const override {
    if (!OnPath("bochs"))
      return "Bochs (bochs) is not installed (apt-get install bochs "
             "bochsbios vgabios bochs-term)";
    if (setup.writeBytesPerSecond)
      return "Bochs cannot slow down its hard drives' writes: "
             "--throttle-writes is QEMU's";
    if (setup.traceIde)
      return "Bochs gives no trace of its IDE commands: --ide-trace is "
             "QEMU's";
    if (access(BochsBios, R_OK) != 0 || access(BochsVgaBios, R_OK) != 0)
      return "Bochs's BIOS images are not installed (apt-get install "
             "bochsbios vgabios)";
    for (const PcHardDrive &d : setup.hardDrives) {
      if (d.readOnly)
        return "Bochs has no write-protected hard drive: " + d.path +
               ":ro cannot be given to it";
      if (d.badSector >= 0)
        return "Bochs cannot make a sector of a hard drive fail";
      if (d.geometry.heads > 16)
        return "Bochs's hard drives have at most 16 heads: " + d.path;
      if (access((d.path + ".lock").c_str(), F_OK) == 0)
        return "Bochs keeps " + d.path +
               " locked: another Bochs uses it, or a Bochs that was killed "
               "left " +
               d.path + ".lock (remove it then)";
    }
    return {};
  }

  bool HasScreenshots() const override { return false; }

  std::string Start(const PcSetup &setup) override {
    const std::string config = setup.workDir + "/bochsrc";
    const std::string commands = setup.workDir + "/bochs.rc";
    // Bochs's debugger halts before the first instruction; this "c" (continue) lets the machine
    // run.
    std::ofstream(commands) << "c\n";
    std::ofstream out(config);
    out << "megs: " << PcMemoryMiB << "\n"
        << "romimage: file=" << BochsBios << "\n"
        << "vgaromimage: file=" << BochsVgaBios << "\n"
        << "boot: cdrom\nfloppy_bootsig_check: disabled=1\n"
        // Emulated time as fast as the emulation runs, and a second of it
        // as short as Bochs allows: the firmware's floppy waits are counted
        // in it.
        << "clock: sync=none\ncpu: ips=1000000\n"
        << "display_library: term\n"
        << "log: " << setup.workDir << "/bochs.log\n"
        << "parport1: enabled=1, file=" << setup.outputPath << "\n"
        << "ata1-master: type=cdrom, path=" << setup.cdPath
        << ", status=inserted\n";
    for (const PcHardDrive &d : setup.hardDrives)
      out << "ata0-" << (d.unit ? "slave" : "master")
          << ": type=disk, mode=flat, path=" << d.path
          << ", cylinders=" << d.geometry.cylinders
          << ", heads=" << d.geometry.heads << ", spt=" << d.geometry.sectors
          << ", translation=none\n";
    for (const PcFloppy &f : setup.floppies) {
      // The same word is the drive's type and the option naming its image, as in "type=1_44,
      // 1_44=PATH".
      const char *type = BochsFloppyType(f.kind);
      out << "floppy" << (f.unit ? 'b' : 'a') << ": type=" << type;
      if (f.path.empty())
        out << ", status=ejected\n";
      else
        out << ", " << type << "=" << f.path << ", status=inserted"
            << (f.readOnly ? ", write_protected=1" : "") << "\n";
    }
    // Closing flushes the text, which Bochs would otherwise find missing or cut off.
    out.close();
    std::vector<std::string> a = {"bochs", "-q", "-f", config, "-rc", commands};
    a.insert(a.end(), setup.extraArguments.begin(), setup.extraArguments.end());
    interactive_ = setup.interactive;
    // A new pseudo-terminal has a size of 0 by 0; this gives it the 80 columns and 25 rows of a PC
    // text screen.
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t parent = getpid();
    // The child gets the new terminal as its input, output and controlling terminal, so Spawn's
    // redirections are not used here.
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) return std::string("no pseudo-terminal: ") + strerror(errno);
    if (pid_ == 0) {
      EndWithParent(parent);
      setenv("TERM", "xterm", 1);
      std::vector<char *> args;
      for (const std::string &s : a)
        args.push_back(const_cast<char *>(s.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    // Neither a read in Drain nor the write in Quit may hang on this terminal.
    fcntl(master_, F_SETFL, O_NONBLOCK);
    // In raw mode the user's keys arrive one by one and unechoed, and Ctrl-C is a byte for the PC,
    // not a signal to on-pc. The call fails when standard input is no terminal, and then nothing
    // is changed or restored.
    if (interactive_ && tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios raw = saved_;
      cfmakeraw(&raw);
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      restore_ = true;
    }
    // Started last, since Drain uses master_ and interactive_ from its first turn.
    drain_ = std::thread([this] { Drain(); });
    return {};
  }

  // Does not wait for the display: until Drain has found and opened its terminal, the answer is an
  // error. The terminal is non-blocking, so a full one also shows as an error and not as a hang.
  std::string Type(uint16_t keyWord) override {
    const std::string bytes = TerminalBytesOf(keyWord);
    if (bytes.empty())
      return "Bochs's terminal cannot type the key " + Hex(keyWord);
    std::lock_guard<std::mutex> lock(mutex_);
    if (screen_ < 0) return "Bochs's terminal display did not open";
    if (write(screen_, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
      return "Bochs's terminal display took no key";
    return {};
  }

  std::string Screenshot(const std::string &) override {
    return "Bochs's terminal display gives no picture";
  }

  void Stop(bool done) override {
    // After the last record Bochs has 3 s to end by itself; otherwise, or when stopped early, its
    // debugger is told to quit.
    if (!done || !AwaitChild(pid_)) Quit();
    // Gives the quit up to 3 s to work before any stronger signal. Drain is still reading
    // meanwhile, so Bochs cannot block on its output.
    EndChild(pid_, true);
    stopping_ = true;
    // The join comes before the closes below, because Drain would otherwise poll descriptors whose
    // numbers may already belong to other files.
    if (drain_.joinable()) drain_.join();
    if (restore_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    restore_ = false;
    if (master_ >= 0) close(master_);
    if (screen_ >= 0) close(screen_);
    master_ = screen_ = -1;
  }

  bool Ended() override { return ChildEnded(pid_); }

  pid_t Process() const override { return pid_; }

  // Bochs's locks (PATH.lock) beside the hard-drive images.
  std::vector<std::string> LeftBehind(const PcSetup &setup) const override {
    std::vector<std::string> files;
    for (const PcHardDrive &d : setup.hardDrives)
      files.push_back(d.path + ".lock");
    return files;
  }

  std::string LogCause(const PcSetup &setup) const override {
    return ErrorLines(setup.workDir + "/bochs.log");
  }

  ~Bochs() override { Stop(false); }

 private:
  // Bochs passes over SIGTERM, and SIGKILL leaves its locks beside the
  // images (PATH.lock), which stop the next run: its debugger, on the
  // pseudo-terminal it runs under, is stopped (SIGINT) and told to quit.
  void Quit() {
    // A pid_ of -1 passed to kill would mean every process that on-pc may signal.
    if (pid_ <= 0 || master_ < 0) return;
    kill(pid_, SIGINT);
    // Gives the debugger time to stop the machine and read commands before the "q" arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    (void)!write(master_, "q\n", 2);
  }

  static std::string Hex(uint16_t w) {
    char text[8];
    snprintf(text, sizeof text, "%04Xh", w);
    return text;
  }

  // Bochs's debugger keeps the pseudo-terminal it runs under; its terminal
  // display opens a pseudo-terminal of its own and names it ("Bochs
  // connected to screen "/dev/pts/N""). Keys are typed on that one. Both
  // are read and their output dropped, so that Bochs never waits on them.
  void Drain() {
    char buffer[4096];
    // Collects the output across reads, as the announcement may come in pieces.
    std::string seen;
    const std::string mark = "connected to screen \"";
    while (!stopping_) {
      pollfd p[2] = {{master_, POLLIN, 0}, {screen_, POLLIN, 0}};
      // The 20 ms limit how long Stop waits for the thread to see stopping_, and how long a user's
      // key lies unread while the PC shows nothing.
      if (poll(p, screen_ >= 0 ? 2 : 1, 20) <= 0) continue;
      if (p[0].revents & POLLIN) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0 && screen_ < 0) {
          seen.append(buffer, size_t(n));
          const size_t at = seen.find(mark);
          // Stays npos until the closing quote has arrived too, so a half-read name is never
          // opened. In "Bochs connected to screen "/dev/pts/5"" the mark is at 6 and 21 long: the
          // name starts at 27, the quote is at 37, and 10 characters are taken.
          const size_t end =
              at == std::string::npos ? at : seen.find('"', at + mark.size());
          if (end != std::string::npos)
            OpenScreen(seen.substr(at + mark.size(), end - at - mark.size()));
        }
      }
      // In the turn that opened the screen p[1] was not polled and its revents is still 0, so
      // reading begins a turn later.
      if (screen_ >= 0 && (p[1].revents & POLLIN)) {
        const ssize_t n = read(screen_, buffer, sizeof buffer);
        if (interactive_ && n > 0)
          (void)!write(STDOUT_FILENO, buffer, size_t(n));
      }
      if (interactive_ && screen_ >= 0) TypeFromTerminal();
    }
  }

  // Without --keys the user's terminal shows the display and types on it.
  void TypeFromTerminal() {
    char buffer[256];
    pollfd in{STDIN_FILENO, POLLIN, 0};
    // A timeout of 0 only looks: waiting here would stop Drain from emptying Bochs's terminals.
    if (poll(&in, 1, 0) <= 0) return;
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) (void)!write(screen_, buffer, size_t(n));
  }

  void OpenScreen(const std::string &path) {
    // O_NOCTTY keeps this from becoming on-pc's controlling terminal. After a failed open screen_
    // stays -1 and the name stays in Drain's text, so the next output leads to another try.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    termios t;
    if (tcgetattr(fd, &t) == 0) {
      // Raw, so that key bytes pass unchanged, without echo or waiting for a line's end.
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    screen_ = fd;
  }

  pid_t pid_ = -1;
  int master_ = -1, screen_ = -1;
  bool interactive_ = false, restore_ = false;
  // Holds the user's terminal settings only while restore_ is true.
  termios saved_{};
  std::mutex mutex_;
  std::thread drain_;
  // Set by Stop while Drain reads it on its own thread. Nothing sets it back, so one object serves
  // one run.
  std::atomic<bool> stopping_{false};
};

}  // namespace

// Names the files of both PCs, whichever ran, so some of them may not exist.
std::vector<std::string> WorkFiles(const PcSetup &setup) {
  std::vector<std::string> files;
  for (const char *name :
       {"boot.iso", "out.bin", "qmp.sock", "qemu.log", "bochsrc", "bochs.rc",
        "bochs.log", "hd0.blkdebug", "ide.trace"})
    files.push_back(setup.workDir + "/" + name);
  return files;
}

std::string IdeTracePath(const PcSetup &setup) {
  return setup.workDir + "/ide.trace";
}

// The caller owns the object; deleting it also stops a PC that still runs.
Pc *PcNamed(const std::string &name) {
  if (name == "qemu") return new Qemu;
  if (name == "bochs") return new Bochs;
  return nullptr;
}

}  // namespace onpc
