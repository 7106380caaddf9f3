#include "host/on_pc/watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace onpc {

namespace {

int Pipe = -1;  // on-pc's end of the pipe to the watcher

// Whether pc is gone (or a zombie nobody has reaped yet).
bool Gone(pid_t pc) {
  char path[32] = "/proc/";
  char digits[16];
  int n = 0;
  for (pid_t p = pc; p > 0; p /= 10) digits[n++] = char('0' + p % 10);
  size_t at = strlen(path);
  while (n) path[at++] = digits[--n];
  strcpy(path + at, "/stat");
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char stat[512];
  const ssize_t got = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (got <= 0) return true;
  stat[got] = 0;
  const char *state = strrchr(stat, ')');
  return !state || state[1] == 0 || state[2] == 'Z' || state[2] == 'X';
}

[[noreturn]] void Watch(int end, pid_t pc,
                        const std::vector<const char *> &files,
                        const char *dir) {
  // Apart from on-pc's terminal and its signals; only the pipe is kept, so
  // that no lock or image of on-pc stays open here.
  setsid();
  for (int number = 1; number < NSIG; ++number) signal(number, SIG_IGN);
  dup2(end, 0);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  close_range(3, ~0u, 0);
  // A byte: on-pc has stopped the PC itself; the end of the pipe: on-pc
  // has ended.
  char byte;
  while (read(0, &byte, 1) == 1) pc = 0;
  if (pc > 0) kill(pc, SIGKILL);
  const timespec tick{0, 20 * 1000 * 1000};
  for (int i = 0; i < 500 && pc > 0 && !Gone(pc); ++i)
    nanosleep(&tick, nullptr);
  for (const char *file : files) unlink(file);
  if (*dir) rmdir(dir);
  _exit(0);
}

}  // namespace

void EndWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
}

void WatchOver(pid_t pc, const std::vector<std::string> &files,
               const std::string &dir) {
  std::vector<const char *> names;
  for (const std::string &f : files) names.push_back(f.c_str());
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  const pid_t watcher = fork();
  if (watcher == 0) Watch(ends[0], pc, names, dir.c_str());
  close(ends[0]);
  Pipe = ends[1];  // open until on-pc ends
}

void PcStopped() {
  if (Pipe >= 0) (void)!write(Pipe, "e", 1);
}

}  // namespace onpc
