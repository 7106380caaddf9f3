// Preloaded into a program under test: fsync and fdatasync of a file whose
// path ends with $FAIL_FSYNC_OF fail with EIO, as on a device that lost the
// writes in its cache; with $FAIL_FSYNC_ONCE set, only the first of them
// does, as Linux reports a failed writeback once. Everything else goes
// through.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "preload_fd.h"

namespace {

bool Fails(int fd) {
  return FdPathEndsWith(fd, "FAIL_FSYNC_OF");
}

using SyncCall = int (*)(int);

int Sync(const char *name, int fd) {
  static bool failedOnce = false;
  if (Fails(fd) && !(failedOnce && std::getenv("FAIL_FSYNC_ONCE"))) {
    failedOnce = true;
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
