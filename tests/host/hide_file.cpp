// Preloaded into a program under test: the file $HIDE_FILE_PATH does not
// exist for it (opening it fails with ENOENT), as on a system without the
// package that installs it. Everything else goes through.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool Hidden(const char *path) {
  const char *hidden = std::getenv("HIDE_FILE_PATH");
  return path && hidden && *hidden && std::strcmp(path, hidden) == 0;
}

using OpenCall = int (*)(const char *, int, ...);
using OpenAtCall = int (*)(int, const char *, int, ...);

// The mode, where the flags ask for one.
mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
             ? mode_t(va_arg(args, int))
             : 0;
}

int Open(const char *name, const char *path, int flags, mode_t mode) {
  if (Hidden(path)) {
    errno = ENOENT;
    return -1;
  }
  const auto call = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, name));
  return call(path, flags, mode);
}

int OpenAt(const char *name, int dir, const char *path, int flags,
           mode_t mode) {
  if (Hidden(path)) {
    errno = ENOENT;
    return -1;
  }
  const auto call = reinterpret_cast<OpenAtCall>(dlsym(RTLD_NEXT, name));
  return call(dir, path, flags, mode);
}

}  // namespace

extern "C" int open(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return Open("open", path, flags, mode);
}
extern "C" int open64(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return Open("open64", path, flags, mode);
}
extern "C" int openat(int dir, const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt("openat", dir, path, flags, mode);
}
extern "C" int openat64(int dir, const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt("openat64", dir, path, flags, mode);
}
