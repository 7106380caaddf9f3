// A FUSE filesystem with one disk file that fails as a dying disk does, for
// a loop device over it (failing_device.h):
//
//   faildev_fs IMAGE MOUNTPOINT [--bad-reads LIST] [--bad-writes LIST]
//              [--delay-ms N] [FUSE options]
//
// MOUNTPOINT/disk is IMAGE. LIST is sectors of 512 bytes, "A" or "A-B"
// (B included), comma-separated. A read that starts on a bad sector fails
// with EIO; one that reaches a bad sector further on gives the sectors
// before it (a short read), as a disk gives the good part of a transfer.
// Writes fail the same way, the sectors before a bad one written. Every
// operation that meets a bad sector (an EIO or a short one) costs N ms
// first, as a disk's retries on that sector do. MOUNTPOINT/counts gives
// the counts of reads and writes so far, one "name value" a line, and
// MOUNTPOINT/log one line per failed or short operation.
//
// Mounted with direct_io, so that each read reaches here with the offset
// and size the loop device asked for, not as whole pages of FUSE's cache.
// Single-threaded: a disk does one thing at a time.
#define FUSE_USE_VERSION 35
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint64_t Sector = 512;

struct Counts {
  uint64_t reads = 0, readErrors = 0, shortReads = 0;
  uint64_t writes = 0, writeErrors = 0, shortWrites = 0;
};

struct State {
  int image = -1;
  uint64_t size = 0;
  std::set<uint64_t> badReads, badWrites;
  long delayMs = 0;
  std::mutex lock;  // counts and log; FUSE may still call from two threads
  Counts counts;
  std::string log;
};
State state;

bool ParseList(const char *text, std::set<uint64_t> &out) {
  std::string s = text;
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find(',', at);
    if (end == std::string::npos) end = s.size();
    const std::string item = s.substr(at, end - at);
    char *rest = nullptr;
    const uint64_t first = std::strtoull(item.c_str(), &rest, 10);
    uint64_t last = first;
    if (*rest == '-') last = std::strtoull(rest + 1, &rest, 10);
    if (*rest != '\0' || item.empty() || last < first) return false;
    for (uint64_t n = first; n <= last; ++n) out.insert(n);
    at = end + 1;
  }
  return true;
}

// The first bad sector of [offset, offset + size), or UINT64_MAX.
uint64_t FirstBad(const std::set<uint64_t> &bad, uint64_t offset,
                  uint64_t size) {
  const auto it = bad.lower_bound(offset / Sector);
  if (it == bad.end() || *it * Sector >= offset + size) return UINT64_MAX;
  return *it;
}

void Delay() {
  timespec left{time_t(state.delayMs / 1000),
                long(state.delayMs % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0) {
  }
}

void Note(char op, uint64_t offset, size_t size, const char *outcome) {
  char line[96];
  std::snprintf(line, sizeof line, "%c %llu %zu %s\n", op,
                (unsigned long long)offset, size, outcome);
  state.log += line;
}

std::string CountsText() {
  const Counts &c = state.counts;
  char text[256];
  std::snprintf(text, sizeof text,
                "reads %llu\nread_errors %llu\nshort_reads %llu\n"
                "writes %llu\nwrite_errors %llu\nshort_writes %llu\n",
                (unsigned long long)c.reads, (unsigned long long)c.readErrors,
                (unsigned long long)c.shortReads, (unsigned long long)c.writes,
                (unsigned long long)c.writeErrors,
                (unsigned long long)c.shortWrites);
  return text;
}

bool IsDisk(const char *path) {
  return std::strcmp(path, "/disk") == 0;
}
bool IsText(const char *path) {
  return std::strcmp(path, "/counts") == 0 || std::strcmp(path, "/log") == 0;
}

int GetAttr(const char *path, struct stat *st, fuse_file_info *) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
  } else if (IsDisk(path)) {
    st->st_mode = S_IFREG | 0644;
    st->st_nlink = 1;
    st->st_size = off_t(state.size);
  } else if (IsText(path)) {
    // Size 0: with direct_io a read reaches here whatever the size says.
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
  } else {
    return -ENOENT;
  }
  return 0;
}

int ReadDir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t,
            fuse_file_info *, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  for (const char *name : {".", "..", "disk", "counts", "log"})
    fill(buffer, name, nullptr, 0, fuse_fill_dir_flags(0));
  return 0;
}

int Open(const char *path, fuse_file_info *fi) {
  if (!IsDisk(path) && !IsText(path)) return -ENOENT;
  if (IsText(path) && (fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
  fi->direct_io = 1;
  fi->keep_cache = 0;
  return 0;
}

int ReadText(const std::string &text, char *buffer, size_t size, off_t offset) {
  if (uint64_t(offset) >= text.size()) return 0;
  const size_t n = std::min(size, text.size() - size_t(offset));
  std::memcpy(buffer, text.data() + offset, n);
  return int(n);
}

int Read(const char *path, char *buffer, size_t size, off_t offset,
         fuse_file_info *) {
  if (!IsDisk(path)) {
    std::lock_guard<std::mutex> hold(state.lock);
    return ReadText(
        std::strcmp(path, "/counts") == 0 ? CountsText() : state.log, buffer,
        size, offset);
  }
  const uint64_t at = uint64_t(offset);
  const uint64_t bad = FirstBad(state.badReads, at, size);
  size_t good = size;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    ++state.counts.reads;
    if (bad != UINT64_MAX && bad * Sector <= at) {
      ++state.counts.readErrors;
      Note('R', at, size, "EIO");
    } else if (bad != UINT64_MAX) {
      ++state.counts.shortReads;
      good = size_t(bad * Sector - at);
      Note('R', at, size, ("short " + std::to_string(good)).c_str());
    }
  }
  if (bad != UINT64_MAX) Delay();
  if (bad != UINT64_MAX && bad * Sector <= at) return -EIO;
  const ssize_t n = pread(state.image, buffer, good, offset);
  return n < 0 ? -errno : int(n);
}

int Write(const char *path, const char *buffer, size_t size, off_t offset,
          fuse_file_info *) {
  if (!IsDisk(path)) return -EACCES;
  const uint64_t at = uint64_t(offset);
  if (at + size > state.size) return -ENOSPC;  // a disk does not grow
  const uint64_t bad = FirstBad(state.badWrites, at, size);
  size_t good = size;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    ++state.counts.writes;
    if (bad != UINT64_MAX && bad * Sector <= at) {
      ++state.counts.writeErrors;
      Note('W', at, size, "EIO");
    } else if (bad != UINT64_MAX) {
      ++state.counts.shortWrites;
      good = size_t(bad * Sector - at);
      Note('W', at, size, ("short " + std::to_string(good)).c_str());
    }
  }
  if (bad != UINT64_MAX) Delay();
  if (bad != UINT64_MAX && bad * Sector <= at) return -EIO;
  const ssize_t n = pwrite(state.image, buffer, good, offset);
  return n < 0 ? -errno : int(n);
}

// The disk is never resized; an open with O_TRUNC leaves it whole.
int Truncate(const char *path, off_t size, fuse_file_info *) {
  if (!IsDisk(path)) return -EACCES;
  return uint64_t(size) == state.size ? 0 : -EPERM;
}

int Fsync(const char *path, int, fuse_file_info *) {
  return IsDisk(path) && fdatasync(state.image) != 0 ? -errno : 0;
}

void *Init(fuse_conn_info *, fuse_config *config) {
  config->direct_io = 1;
  config->kernel_cache = 0;
  config->attr_timeout = 0;
  config->entry_timeout = 0;
  return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: faildev_fs IMAGE MOUNTPOINT [--bad-reads LIST] "
                 "[--bad-writes LIST] [--delay-ms N] [FUSE options]\n");
    return 2;
  }
  state.image = open(argv[1], O_RDWR);
  struct stat st;
  if (state.image < 0 || fstat(state.image, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  state.size = uint64_t(st.st_size);
  std::vector<char *> fuseArgs{argv[0], argv[2]};
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    const bool valued =
        a == "--bad-reads" || a == "--bad-writes" || a == "--delay-ms";
    if (valued && i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", argv[i]);
      return 2;
    }
    if (a == "--bad-reads" || a == "--bad-writes") {
      if (!ParseList(argv[++i],
                     a == "--bad-reads" ? state.badReads : state.badWrites)) {
        std::fprintf(stderr, "%s: not a list of sectors: %s\n", a.c_str(),
                     argv[i]);
        return 2;
      }
    } else if (a == "--delay-ms") {
      state.delayMs = std::atol(argv[++i]);
    } else {
      fuseArgs.push_back(argv[i]);
    }
  }
  static char singleThread[] = "-s";
  fuseArgs.push_back(singleThread);
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.read = Read;
  ops.write = Write;
  ops.truncate = Truncate;
  ops.fsync = Fsync;
  ops.init = Init;
  return fuse_main(int(fuseArgs.size()), fuseArgs.data(), &ops, nullptr);
}
