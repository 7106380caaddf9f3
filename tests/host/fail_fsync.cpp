// Preloaded into a program under test: fsync and fdatasync of a file whose
// path ends with $FAIL_FSYNC_OF fail with EIO, as on a device that lost the
// writes in its cache. Everything else goes through.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Fails(int fd) {
  const char *suffix = std::getenv("FAIL_FSYNC_OF");
  if (!suffix || !*suffix) return false;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  const size_t length = size_t(n), want = std::strlen(suffix);
  return length >= want && std::memcmp(path + length - want, suffix, want) == 0;
}

using SyncCall = int (*)(int);

int Sync(const char *name, int fd) {
  if (Fails(fd)) {
    errno = EIO;
    return -1;
  }
  static SyncCall real[2] = {};
  SyncCall &call = real[name[1] == 'd'];  // "fdatasync" or "fsync"
  if (!call) call = reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name));
  return call(fd);
}

}  // namespace

extern "C" int fsync(int fd) {
  return Sync("fsync", fd);
}
extern "C" int fdatasync(int fd) {
  return Sync("fdatasync", fd);
}
