/*
 * Resolves paths, shortens them for display and probes whether a device is free by opening it
 * exclusively and closing it again at once, so nothing stays held afterwards.
 */
#include "host/paths.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/errors.h"

namespace host {

std::string RealPath(const std::string &path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : "";
}

std::string ShortPath(const std::string &path, size_t width) {
  if (path.size() <= width) return path;
  if (width < 5) return path.substr(path.size() - width);
  // The tail gets the larger share: width 20 keeps 5 characters, the dots and the last 12.
  const size_t head = (width - 3) / 3;
  return path.substr(0, head) + "..." +
         path.substr(path.size() - (width - 3 - head));
}

std::string CheckNotInUse(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return {};
  }
  if (errno == EBUSY) return message::InUse(path);
  return message::CannotOpen(path, strerror(errno));
}

}  // namespace host
