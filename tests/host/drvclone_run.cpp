// Running the drvclone executable for the end-to-end tests.
#include "tests/host/drvclone_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace host_test {

namespace {
// What the program under test, and another one, wrote to standard error.
constexpr const char *Errors = ".drvclone-errors";
// Kept apart from Errors because a RunOther may overlap a run of the program under test, and Start
// truncates and then removes its error file.
constexpr const char *OtherErrors = ".other-errors";
}  // namespace

ScratchDir::ScratchDir() {
  // A writable array, since mkdtemp replaces the X's in place.
  char name[] = "/tmp/drvclone-test-XXXXXX";
  if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

ScratchDir::~ScratchDir() {
  const std::string command = "rm -rf '" + path_ + "'";
  if (std::system(command.c_str()) != 0) {
  }
}

RunResult ScratchDir::Run(const std::vector<std::string> &args, int signal,
                          int signalAfterMs) const {
  // A negative delay keeps Start from calling the lambda, so signal 0 sends nothing. The lambda
  // reads child_ only when it runs, after Start has stored the new pid there.
  return RunWhile(args, signal ? signalAfterMs : -1,
                  [&] { kill(child_, signal); });
}

RunResult ScratchDir::RunWhile(const std::vector<std::string> &args,
                               int afterMs,
                               const std::function<void()> &during) const {
  return Start(program_.empty() ? PROGRAM_PATH : program_, Errors, child_, args,
               afterMs, during);
}

RunResult ScratchDir::RunOther(const std::string &program,
                               const std::vector<std::string> &args) const {
  return Start(program, OtherErrors, other_, args, -1, [] {});
}

RunResult ScratchDir::Start(const std::string &program, const char *errors,
                            std::atomic<pid_t> &started,
                            const std::vector<std::string> &args, int afterMs,
                            const std::function<void()> &during) const {
  const std::string errorsPath = *this / errors;
  const pid_t pid = fork();
  if (pid == 0) {
    // Before the opens and execv below, so relative paths among them are looked up in the scratch
    // folder. The child leaves by _exit, which neither flushes stdio buffers copied from the test
    // process nor runs its exit handlers.
    if (chdir(path_.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output_.c_str(), O_WRONLY);
    const int err = open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const int fd : {in, out, err})
      if (fd > 2) close(fd);
    // After the dup2 calls, which would open these descriptors again.
    for (const int fd : closed_) close(fd);
    if (fileSizeLimit_) {
      const rlimit limit{rlim_t(fileSizeLimit_), rlim_t(fileSizeLimit_)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Set in the order given, overwriting: the last value given for a name wins.
    for (const auto &[name, value] : environment_)
      setenv(name.c_str(), value.c_str(), 1);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed.
    _exit(127);
  }
  // Stored before during() and the wait, so that they and other threads can find the running
  // process through child() or other().
  started = pid;
  if (afterMs >= 0) {
    // during() runs on this thread, and waitpid below does not return for a process that is merely
    // stopped. Whatever stops the child must see that it is continued or killed, or the run never
    // ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    during();
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r;
  // An exit status of 2 stays 2; death by SIGKILL (9) gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.errors = ReadFile(errorsPath);
  unlink(errorsPath.c_str());
  return r;
}

void ScratchDir::Preload(const std::string &library) {
  // Takes effect only in the child, just before execv. A second Preload, the one in SlowDown
  // included, replaces the library of the first.
  SetEnvironment("LD_PRELOAD", library);
  // A sanitizer's runtime would otherwise insist on coming first.
  const char *asan = std::getenv("ASAN_OPTIONS");
  SetEnvironment("ASAN_OPTIONS",
                 std::string(asan ? asan : "") + ":verify_asan_link_order=0");
}

void ScratchDir::SlowDown(const std::string &suffix, int usPerSector) {
  Preload(SLOW_IO);
  SetEnvironment("SLOW_IO_OF", suffix);
  SetEnvironment("SLOW_IO_US", std::to_string(usPerSector));
}

std::map<std::string, std::string> ScratchDir::Files() const {
  std::map<std::string, std::string> files;
  DIR *dir = opendir(path_.c_str());
  while (dirent *e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == Errors || name == OtherErrors)
      continue;
    // The map orders by name, so two listings compare equal whatever order readdir gave.
    files[name] = ReadFile(*this / name);
  }
  closedir(dir);
  return files;
}

std::string ReadFile(const std::string &path) {
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string &path, const std::string &bytes) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before returning.
  std::ofstream(path, std::ios::binary) << bytes;
}

void MakeSparse(const std::string &path, uint64_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, off_t(size)) != 0)
    throw std::runtime_error("cannot make " + path);
  close(fd);
}

std::string PatternImage(uint64_t size, uint8_t seed) {
  std::string bytes(size, '\0');
  for (uint64_t i = 0; i < size; ++i) {
    // The number is stored low byte first: sector 300 begins 44, 1, 0, 0. With seed 7 the byte at
    // 4 is 4 * 13 + 7 = 59.
    const uint64_t sector = i / 512, at = i % 512;
    // The sector number in its first four bytes, a pattern after them.
    bytes[i] = at < 4 ? char(sector >> (8 * at)) : char(at * 13 + seed);
  }
  return bytes;
}

bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

::testing::AssertionResult Refused(const ScratchDir &dir,
                                   const std::vector<std::string> &args,
                                   const std::string &message) {
  // Taken before the run, so that names and bytes can both be compared afterwards.
  const auto before = dir.Files();
  const RunResult r = dir.Run(args);
  if (r.status != 2)
    return ::testing::AssertionFailure()
           << "status " << r.status << ", not 2: " << r.errors;
  if (r.errors.find(message) == std::string::npos)
    return ::testing::AssertionFailure()
           << "no \"" << message << "\" in: " << r.errors;
  const auto after = dir.Files();
  if (after != before) {
    std::string names;
    for (const auto &[name, bytes] : after) names += " " + name;
    return ::testing::AssertionFailure()
           << "files were written or removed; now:" << names;
  }
  return ::testing::AssertionSuccess();
}

char StateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The line reads like "42 (name) T 1 ...". The name may itself hold spaces and parentheses, so
  // the last ')' is sought; the state stands two characters after it.
  const size_t paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size()
             ? 0
             : line[paren + 2];
}

namespace {
// Whether pid, a child of this process, ended (or was already reaped).
bool Ended(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the ended child to be reaped, so Start's waitpid still gets its status. With
  // WNOHANG a child still running gives success and si_pid 0; an error means there is no such
  // child to wait for.
  if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return true;
  return info.si_pid != 0;
}
}  // namespace

bool HoldWhen(pid_t pid, const std::function<bool()> &reached) {
  // No time limit but the end of the run (and the test's own): under a
  // sanitizer and a loaded machine the pass may take its time to get there.
  while (!reached()) {
    if (Ended(pid)) return false;
    usleep(1000);
  }
  // The stop is not immediate, so the loop below waits until the state shows it. The caller has to
  // send SIGCONT later, or Start keeps waiting.
  kill(pid, SIGSTOP);
  for (;;) {
    const char state = StateOf(pid);
    if (state == 'T' || state == 't') return true;
    if (state == 'Z' || state == 0) return false;
    usleep(20);
  }
}

bool HoldAtCopy(pid_t pid, const std::string &path, uint64_t offset,
                const std::string &sector) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  std::string now(sector.size(), '\0');
  const bool held = HoldWhen(pid, [&] {
    // A short read, as when the file has not grown that far, counts as not reached. The sector
    // must differ from what was there before the copy, or the hold comes at once.
    return pread(fd, now.data(), now.size(), off_t(offset)) ==
               off_t(now.size()) &&
           now == sector;
  });
  close(fd);
  return held;
}

bool HoldWhenLocks(pid_t pid, const std::string &path) {
  const int probe = open(path.c_str(), O_RDONLY);
  if (probe < 0) return false;
  const bool held = HoldWhen(pid, [&] {
    // A shared lock goes together with other shared ones, and is refused while another open of the
    // file holds an exclusive one.
    if (flock(probe, LOCK_SH | LOCK_NB) != 0) return true;
    // Given back at once, as keeping it would bar pid from taking its exclusive lock.
    flock(probe, LOCK_UN);
    return false;
  });
  close(probe);
  return held;
}

long ImagePosition(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  DIR *dir = opendir((proc + "/fd").c_str());
  if (!dir) return -1;
  long pos = -1;
  while (const dirent *e = readdir(dir)) {
    char target[4096];
    const std::string fd = e->d_name;
    const ssize_t n =
        readlink((proc + "/fd/" + fd).c_str(), target, sizeof target - 1);
    // Skips "." and "..", which are not links, and descriptors closed since the listing.
    if (n <= 0) continue;
    const std::string name(target, size_t(n));
    // 13 is the length of the suffix; its slash makes the whole file name match, not just its end.
    if (name.size() < 13 || name.substr(name.size() - 13) != "/TAVO-IMG.FIL")
      continue;
    std::ifstream info(proc + "/fdinfo/" + fd);
    std::string key;
    long at = -1;
    info >> key >> at;  // "pos: N"
    // The largest position wins: descriptors at 0 and 4096 give 4096.
    pos = std::max(pos, at);
  }
  closedir(dir);
  return pos;
}

bool HoldAt(pid_t pid, long from, long end) {
  for (;;) {
    // Stopped before the position is read, so it cannot move between the reading and the decision.
    // With from 1000 and end 5000, position 600 runs on for another slice, 1400 is held, and 5200
    // gives false. No open image gives -1, which also runs on when from is 0 or more.
    kill(pid, SIGSTOP);
    char state = StateOf(pid);
    while (state != 'T' && state != 't' && state != 'Z' && state != 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(20));
      state = StateOf(pid);
    }
    if (state == 'Z' || state == 0) return false;
    const long pos = ImagePosition(pid);
    if (pos >= end) break;
    if (pos >= from) return true;
    kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  kill(pid, SIGCONT);
  return false;
}

long CountOnScreen(const std::string &screen, const std::string &rest) {
  // rest is taken as part of the regular expression, so its special characters keep their meaning
  // there.
  const std::regex line("(\\d+) " + rest);
  std::smatch m;
  return std::regex_search(screen, m, line) ? std::stol(m[1]) : -1;
}

std::string Output(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

SmallTmpfs::SmallTmpfs(const ScratchDir &dir, const char *size)
    : path_(dir / "small") {
  if (geteuid() != 0) {
    why_ = "mounting a tmpfs needs root";
    return;
  }
  mkdir(path_.c_str(), 0755);
  const std::string options = std::string("size=") + size;
  // why_ stays empty only when the mount succeeded; the destructor goes by that to decide whether
  // to unmount.
  if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0)
    why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
}

SmallTmpfs::~SmallTmpfs() {
  // Must come before the ScratchDir removes its folder, as a mounted directory cannot be removed.
  // Declaring this object after the ScratchDir gives that order.
  if (why_.empty()) umount(path_.c_str());
}

}  // namespace host_test
