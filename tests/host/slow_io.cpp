// Preloaded into a program under test: every read and write of a file whose
// path ends with $SLOW_IO_OF takes $SLOW_IO_US microseconds more for each
// 512 bytes (begun) it moves, as on a slow drive. A pass over the file then
// lasts long enough, whatever the load of the machine, for a test to stop
// it in the middle. Everything else goes through at full speed.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "preload_fd.h"

namespace {

bool Slowed(int fd) {
  return FdPathEndsWith(fd, "SLOW_IO_OF");
}

// Sleeps the whole delay, on across the signals that interrupt it.
void Delay(int fd, size_t count) {
  if (count == 0 || !Slowed(fd)) return;
  const char *us = std::getenv("SLOW_IO_US");
  const long long total = (us ? std::atoll(us) : 0) * ((count + 511) / 512);
  timespec left{time_t(total / 1000000), long(total % 1000000) * 1000};
  while (nanosleep(&left, &left) != 0) {
  }
}

template <typename Call>
Call Real(const char *name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

using ReadCall = ssize_t (*)(int, void *, size_t);
using WriteCall = ssize_t (*)(int, const void *, size_t);
using PreadCall = ssize_t (*)(int, void *, size_t, off_t);
using PwriteCall = ssize_t (*)(int, const void *, size_t, off_t);

}  // namespace

extern "C" ssize_t read(int fd, void *buffer, size_t count) {
  static const ReadCall real = Real<ReadCall>("read");
  Delay(fd, count);
  return real(fd, buffer, count);
}
extern "C" ssize_t write(int fd, const void *buffer, size_t count) {
  static const WriteCall real = Real<WriteCall>("write");
  Delay(fd, count);
  return real(fd, buffer, count);
}
extern "C" ssize_t pread(int fd, void *buffer, size_t count, off_t at) {
  static const PreadCall real = Real<PreadCall>("pread");
  Delay(fd, count);
  return real(fd, buffer, count, at);
}
extern "C" ssize_t pwrite(int fd, const void *buffer, size_t count, off_t at) {
  static const PwriteCall real = Real<PwriteCall>("pwrite");
  Delay(fd, count);
  return real(fd, buffer, count, at);
}
extern "C" ssize_t pread64(int fd, void *buffer, size_t count, off_t at) {
  static const PreadCall real = Real<PreadCall>("pread64");
  Delay(fd, count);
  return real(fd, buffer, count, at);
}
extern "C" ssize_t pwrite64(int fd, const void *buffer, size_t count,
                            off_t at) {
  static const PwriteCall real = Real<PwriteCall>("pwrite64");
  Delay(fd, count);
  return real(fd, buffer, count, at);
}
