// The run: hooks, signals and endings.
#include "host/common/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "disk/machine/program_main.h"
#include "host/common/errors.h"
#include "host/common/progress.h"
#include "host/common/screen.h"
#include "host/common/screenshot.h"
#include "host/common/terminal.h"
#include "vpc/host_hooks.h"
#include "vpc/vpc.h"

namespace host {

namespace {

constexpr int MaxDrives = 4;  // two hard drives or two floppies
constexpr unsigned StopGraceSeconds = 2;
constexpr int IdleWaitMs = 20;

struct SessionState {
  std::string screenFile;
  int screenFd = -1;           // opened and checked at the start
  std::string screenshotFile;  // --screenshot
  std::function<std::string()> writeMaps;
  std::function<std::vector<std::string>()> summary;
  std::function<std::string()> driveLine;
  bool finishing = false;
  // The writable stores and their names: pushed before each draw, flushed
  // from a signal handler, asked what they lost.
  store::BackingStore *writable[MaxDrives] = {};
  std::string writableName[MaxDrives];
  std::vector<std::pair<uint8_t, std::string>> driveNames;  // number, path
  std::function<std::string()> flushMore;
  std::vector<RunFiles::NewImage> newImages;
};
SessionState session;

volatile sig_atomic_t breakPending = 0;  // SIGINT: Ctrl-Break for the program
volatile sig_atomic_t stopSignal = 0;    // one of StopSignals
volatile sig_atomic_t resumePending = 0;

[[noreturn]] void Finish(int status, const std::string &failure);

// Through the file opened at the start, where there is one.
bool WriteScreenTo(int fd, const std::string &text) {
  bool ok = ftruncate(fd, 0) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n =
        pwrite(fd, text.data() + done, text.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  return close(fd) == 0 && ok;
}

// The final screen into --screen's file: false, reported, when it could
// not be written.
bool WriteScreenFile() {
  if (session.screenFile.empty() || !vpc::Booted()) return true;
  const std::string text = ScreenText(ReadScreen());
  bool written;
  if (session.screenFd >= 0) {
    written = WriteScreenTo(session.screenFd, text);
  } else {
    FILE *f = std::fopen(session.screenFile.c_str(), "w");
    written = f && std::fputs(text.c_str(), f) >= 0;
    if (f && std::fclose(f) != 0) written = false;
  }
  if (!written)
    Report(message::CannotWrite(session.screenFile, ErrorOf(errno)));
  return written;
}

// The final screen as --screenshot's picture: false, reported, when it
// could not be written.
bool WriteScreenshotFile() {
  if (session.screenshotFile.empty() || !vpc::Booted()) return true;
  const std::string error =
      WriteScreenshot(session.screenshotFile, CurrentPicture());
  if (!error.empty()) Report(error);
  return error.empty();
}

// The run's screen file holds nothing of an earlier run's screen: should
// this one be killed before its end, the file is empty, not an old "Done!".
void EmptyScreenFile() {
  if (session.screenFd >= 0 && ftruncate(session.screenFd, 0) != 0)
    Report(message::CannotWrite(session.screenFile, ErrorOf(errno)));
}

// What the terminal is about to show has reached the kernel first.
void PushDrives() {
  for (store::BackingStore *store : session.writable)
    if (store) store->Push();
}

// Sums up, per drive, the sectors whose writes did not get through.
bool ReportLostWrites() {
  bool lost = false;
  for (int i = 0; i < MaxDrives; ++i) {
    if (!session.writable[i]) continue;
    const store::BackingStore &store = *session.writable[i];
    const store::LostSectors l = store.Lost();
    if (!l.count) continue;
    Report(message::WritesLost(session.writableName[i], l.count, l.first));
    if (l.cause) Report(message::StoreFailure(store.Path(), l.cause));
    if (l.changed) {
      std::vector<std::pair<uint64_t, uint64_t>> runs;
      for (const store::LostSectors::Run &r : l.runs)
        runs.emplace_back(r.first, r.count);
      Report(message::MediumChanged(
          message::StoreFailure(store.Path(), l.changed), runs));
    }
    lost = true;
  }
  return lost;
}

void CheckSignals() {
  if (stopSignal)
    Finish(ExitSignalBase + stopSignal,
           std::string("stopped by ") + strsignal(stopSignal));
  if (resumePending) {
    resumePending = 0;
    terminal::Resume();
  }
}

// SIGINT reaches the program as Ctrl-Break, as the keyboard gives it.
void DeliverBreak() {
  if (!breakPending) return;
  breakPending = 0;
  vpc::PressCtrlBreak();
}

// A terminal too small for the screen holds the program until it has room.
void WaitForRoom() {
  while (terminal::WaitingForRoom()) CheckSignals();
}

void Refresh() {
  CheckSignals();
  DeliverBreak();
  if (!terminal::IsOpen()) return;
  WaitForRoom();
  if (!terminal::RedrawDue()) return;
  terminal::SetDriveLine(session.driveLine());
  terminal::Refresh(true);
}

bool TerminalPollKey(vpc::ScriptItem &item) {
  return terminal::PollKey(item);
}

vpc::ScriptItem TerminalWaitKey() {
  progress::NoteKeyWait();
  for (;;) {
    Refresh();
    vpc::ScriptItem item;
    if (terminal::WaitKey(item)) return item;
  }
}

// The program polls for a key and gives DOS idle time between polls.
void TerminalIdle() {
  progress::NoteKeyWait();
  Refresh();
  terminal::WaitForInput(IdleWaitMs);
}

[[noreturn]] void KeysRanOut() {
  Finish(ExitKeysRanOut, message::KeysRanOut());
}

vpc::HostHooks Hooks() {
  vpc::HostHooks hooks;
  hooks.refresh = Refresh;
  if (terminal::IsOpen()) {
    hooks.pollKey = TerminalPollKey;
    hooks.waitKey = TerminalWaitKey;
    hooks.idle = TerminalIdle;
    hooks.bell = terminal::Bell;
  } else {
    hooks.waitKey = []() -> vpc::ScriptItem { KeysRanOut(); };
    hooks.idle = []() { KeysRanOut(); };
  }
  hooks.exit = [](uint8_t code) { Finish(code, {}); };
  hooks.failure = [](const std::string &why) {
    Finish(ExitMachineFailure, message::MachineFailure(why));
  };
  return hooks;
}

// The drives' flushes that failed, in words: "PATH: why; PATH: why".
std::string FlushDrives() {
  std::string text;
  for (const vpc::FlushFailure &f : vpc::FlushDrives())
    text += (text.empty() ? "" : "; ") +
            message::StoreFailure(vpc::DriveStore(f.drive)->Path(), f.error);
  return text;
}

// Removes the new images no write was asked of, while this run still holds
// them: only the very file it created, never one put in its place.
void RemoveUnusedImages() {
  for (const RunFiles::NewImage &image : session.newImages) {
    const store::BackingStore *store = vpc::DriveStore(image.number);
    struct stat st;
    if (!store || store->WriteAsked() || stat(image.path.c_str(), &st) != 0 ||
        uint64_t(st.st_dev) != image.dev || uint64_t(st.st_ino) != image.ino)
      continue;
    if (unlink(image.path.c_str()) == 0)
      Report(message::UnusedImageRemoved(image.path));
  }
}

// The orderly end of every run: drives flushed (before the final screen
// shows anything more), terminal, screen file, what was lost, then the
// status. A run that lost writes, or an output it was asked for, never
// ends with success.
void Finish(int status, const std::string &failure) {
  if (session.finishing) std::_Exit(ExitMachineFailure);
  session.finishing = true;
  alarm(0);  // the program came back: the flush below is not to be cut off
  std::string flushError = vpc::Booted() ? FlushDrives() : "";
  const std::string more = session.flushMore ? session.flushMore() : "";
  if (!more.empty()) flushError += (flushError.empty() ? "" : "; ") + more;
  if (terminal::IsOpen()) {
    terminal::SetDriveLine(session.driveLine());
    terminal::Close();
  }
  const bool screenWritten = WriteScreenFile();
  const bool outputsWritten = WriteScreenshotFile() && screenWritten;
  if (!failure.empty()) Report(failure);
  if (session.summary && vpc::Booted())
    for (const std::string &line : session.summary()) Report(line);
  if (!flushError.empty()) {
    Report(message::FlushFailed(flushError));
    status = ExitFlushFailed;
  }
  if (session.writeMaps && vpc::Booted()) {
    const std::string error = session.writeMaps();
    if (!error.empty()) {
      Report(error);
      status = ExitFlushFailed;
    }
  }
  if (vpc::Booted() && !session.writeMaps) RemoveUnusedImages();
  if (ReportLostWrites() && status == 0) status = ExitWritesLost;
  if (!outputsWritten && status == 0) status = ExitOutputFailed;
  std::fflush(nullptr);
  std::_Exit(status);
}

// The signals that end a run in order (SIGINT is Ctrl-Break): it ends at
// the program's next poll or wait; a program that does not come back in
// time is ended from the alarm.
constexpr int StopSignals[] = {SIGTERM, SIGHUP,  SIGQUIT,
                               SIGUSR1, SIGUSR2, SIGPIPE};

void OnStop(int signal) {
  if (stopSignal) return;  // the first one names the ending
  stopSignal = signal;
  alarm(StopGraceSeconds);
}

// Async-signal-safe: drives flushed, terminal back, gone.
void OnStopTimeout(int) {
  for (store::BackingStore *store : session.writable)
    if (store) store->FlushFromSignal();
  terminal::RestoreFromSignal();
  _exit(ExitSignalBase + (stopSignal ? stopSignal : SIGALRM));
}

void OnBreak(int) {
  breakPending = 1;
}
void OnContinue(int) {
  resumePending = 1;
}
void OnResize(int) {
  terminal::Invalidate();
}

// A crash still gives the terminal back, then dies as it would have.
void OnCrash(int) {
  terminal::RestoreFromSignal();
}

void Handle(int signal, void (*handler)(int), int flags = SA_RESTART) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  sigaction(signal, &sa, nullptr);
}

void InstallSignals() {
  Handle(SIGINT, OnBreak);
  for (int s : StopSignals)
    Handle(s, OnStop, 0);  // no restart: a wait for a key ends
  Handle(SIGALRM, OnStopTimeout);
  Handle(SIGCONT, OnContinue, 0);
  Handle(SIGWINCH, OnResize);
  if (terminal::IsOpen())
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
      Handle(s, OnCrash, SA_RESETHAND);
}

// A drive's image or device, for the operator.
std::string DriveName(uint8_t number) {
  for (const auto &[n, path] : session.driveNames)
    if (n == number) return path;
  static const char digits[] = "0123456789ABCDEF";
  return std::string("drive ") + digits[number >> 4] + digits[number & 15] +
         "h";
}

void KeepWritableStores(const vpc::Config &config) {
  for (size_t i = 0; i < config.drives.size() && i < MaxDrives; ++i) {
    store::BackingStore *store = vpc::DriveStore(config.drives[i].number);
    if (!store || store->ReadOnly()) continue;
    session.writable[i] = store;
    session.writableName[i] = DriveName(config.drives[i].number);
  }
}

}  // namespace

void IgnoreFileSizeLimitSignal() {
  Handle(SIGXFSZ, SIG_IGN);
}

void RunMachine(const vpc::Config &config,
                std::function<std::string()> driveLine, const RunFiles &files) {
  session.screenFile = files.screenFile;
  session.screenFd = files.screenFd;
  session.screenshotFile = files.screenshotFile;
  session.driveNames = files.driveNames;
  session.flushMore = files.flushMore;
  session.writeMaps = files.writeMaps;
  session.summary = files.summary;
  session.newImages = files.newImages;
  session.driveLine = std::move(driveLine);
  EmptyScreenFile();
  terminal::SetBeforeDraw(PushDrives);
  if (terminal::Available() && !terminal::Open(session.driveLine()))
    Report(message::NoTerminalSetUp());
  InstallSignals();

  vpc::SetHostHooks(Hooks());

  const std::string error = vpc::Boot(config);
  if (!error.empty())
    Finish(ExitMachineFailure, message::MachineFailure(error));
  if (files.startMaps) files.startMaps();
  KeepWritableStores(config);
  ProgramMain();
}

}  // namespace host
