// The failing device: faildev_fs mounted in a fresh folder, a loop device
// over its disk file; undone in the opposite order.
#include "tests/faildev/failing_device.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char **environ;

namespace faildev {

namespace {

// Runs argv (found on PATH) with standard input /dev/null; its exit status
// (-1 when it did not start), its standard output and error in out.
int Command(const std::vector<std::string> &argv, std::string &out) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  std::vector<char *> args;
  for (const std::string &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int failed =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  out.clear();
  char buffer[512];
  // faildev_fs leaves a daemon behind that holds no end of the pipe: its
  // standard output and error go to /dev/null when it detaches.
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buffer, size_t(n));
  }
  close(pipeFds[0]);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  if (failed != 0) {
    out = argv[0] + ": " + std::strerror(failed);
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string List(const std::vector<Run> &runs) {
  std::string list;
  for (const Run &r : runs) {
    if (r.count == 0) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(r.first);
    if (r.count > 1) list += '-' + std::to_string(r.first + r.count - 1);
  }
  return list;
}

std::string ReadWhole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Whether path is a mount point now (its device differs from its parent's).
bool Mounted(const std::string &path) {
  struct stat here, parent;
  if (stat(path.c_str(), &here) != 0) return false;
  if (stat((path + "/..").c_str(), &parent) != 0) return false;
  return here.st_dev != parent.st_dev;
}

// The devices of test processes that ended without undoing them (killed,
// or a sanitizer's abort): each folder names its owner.
void ClearLeftovers() {
  std::ifstream mounts("/proc/mounts");
  std::string line;
  std::vector<std::string> stale;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string source, mount;
    fields >> source >> mount;
    if (mount.compare(0, 13, "/tmp/faildev-") != 0 || mount.size() < 4 ||
        mount.compare(mount.size() - 4, 4, "/mnt") != 0)
      continue;
    const std::string folder = mount.substr(0, mount.size() - 4);
    const pid_t owner = pid_t(std::atol(ReadWhole(folder + "/owner").c_str()));
    // No owner named: not ours to judge.
    if (owner <= 0 || kill(owner, 0) == 0 || errno != ESRCH) continue;
    stale.push_back(folder);
  }
  for (const std::string &folder : stale) {
    std::string out;
    Command({"losetup", "-j", folder + "/mnt/disk"}, out);
    std::istringstream loops(out);
    for (std::string l; std::getline(loops, l);)
      if (const size_t colon = l.find(':'); colon != std::string::npos)
        Command({"losetup", "-d", l.substr(0, colon)}, out);
    for (int attempt = 0; attempt < 50 && Mounted(folder + "/mnt"); ++attempt) {
      if (Command({"fusermount3", "-u", folder + "/mnt"}, out) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!Mounted(folder + "/mnt")) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }
}

}  // namespace

Counts Counts::operator-(const Counts &before) const {
  return {reads - before.reads,
          readErrors - before.readErrors,
          shortReads - before.shortReads,
          writes - before.writes,
          writeErrors - before.writeErrors,
          shortWrites - before.shortWrites};
}

FailingDevice::FailingDevice(const std::string &bytes, const Options &options) {
  Make(bytes, options);
}

void FailingDevice::Make(const std::string &bytes, const Options &options) {
  const std::string daemon = FAILDEV_FS;
  if (daemon.empty()) {
    why_ = "faildev_fs was not built (no libfuse3-dev; see tools/install-deps)";
    return;
  }
  if (geteuid() != 0) {
    why_ = "a FUSE mount under a loop device needs root";
    return;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    why_ = std::string("/dev/fuse: ") + std::strerror(errno);
    return;
  }
  if (bytes.empty() || bytes.size() % Sector != 0) {
    why_ = "the device's bytes are no whole number of sectors";
    return;
  }
  ClearLeftovers();
  char name[] = "/tmp/faildev-XXXXXX";
  if (!mkdtemp(name)) {
    why_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  folder_ = name;
  mount_ = folder_ + "/mnt";
  // Whose device this is, for ClearLeftovers after an end that skips the
  // destructor.
  std::ofstream(folder_ + "/owner") << getpid() << '\n';
  const std::string image = folder_ + "/image.img";
  {
    std::ofstream out(image, std::ios::binary);
    out << bytes;
    if (!out.flush()) {
      why_ = "cannot write " + image;
      return;
    }
  }
  mkdir(mount_.c_str(), 0755);

  // faildev_fs returns once the filesystem is mounted, a daemon serving it.
  std::vector<std::string> args{daemon, image, mount_, "--delay-ms",
                                std::to_string(options.delayMs)};
  if (const std::string reads = List(options.badReads); !reads.empty())
    args.insert(args.end(), {"--bad-reads", reads});
  if (const std::string writes = List(options.badWrites); !writes.empty())
    args.insert(args.end(), {"--bad-writes", writes});
  std::string out;
  if (const int status = Command(args, out); status != 0) {
    why_ = "faildev_fs: status " + std::to_string(status) + ": " + out;
    mounted_ = Mounted(mount_);
    return;
  }
  mounted_ = true;

  std::vector<std::string> losetup{"losetup", "-f", "--show", "-b", "512"};
  if (options.readOnly) losetup.push_back("-r");
  losetup.push_back(mount_ + "/disk");
  if (Command(losetup, out) != 0 || out.compare(0, 9, "/dev/loop") != 0) {
    why_ = "losetup: " + out;
    return;
  }
  loop_ = out;
}

FailingDevice::~FailingDevice() {
  std::string out;
  if (!loop_.empty() && Command({"losetup", "-d", loop_}, out) != 0)
    ADD_FAILURE() << "losetup -d " << loop_ << ": " << out;
  if (mounted_) {
    // The loop device lets go of the file a moment after it is detached.
    for (int attempt = 0; attempt < 100 && Mounted(mount_); ++attempt) {
      if (Command({"fusermount3", "-u", mount_}, out) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Mounted(mount_)) {
      ADD_FAILURE() << "fusermount3 -u " << mount_ << ": " << out
                    << "; unmounted lazily";
      Command({"fusermount3", "-u", "-z", mount_}, out);
    }
  }
  // Never through a mount still there: the image would go with it.
  if (!folder_.empty() && !Mounted(mount_)) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::string FailingDevice::Contents() const {
  return ReadWhole(folder_ + "/image.img");
}

Counts FailingDevice::counts() const {
  std::map<std::string, uint64_t> values;
  std::istringstream in(ReadWhole(mount_ + "/counts"));
  std::string name;
  for (uint64_t value; in >> name >> value;) values[name] = value;
  return {values["reads"],  values["read_errors"],  values["short_reads"],
          values["writes"], values["write_errors"], values["short_writes"]};
}

std::string FailingDevice::Log() const {
  return ReadWhole(mount_ + "/log");
}

}  // namespace faildev
