/*
 * Tells whether two paths lead to one file, explains a mistyped ":PART" suffix, shortens paths for
 * display and probes whether a device is free. The output check compares its files pairwise
 * through SameFileOrName, which turns both paths into identity strings and compares those. No
 * state is kept: answers come from the file system at the time of the call.
 */
#include "host/common/paths.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/common/errors.h"

namespace host {

std::string RealPath(const std::string &path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : "";
}

namespace {

// What a path names: its device and inode when it exists, else its folder
// resolved and its last name.
std::string FileIdentity(const std::string &path) {
  struct stat st {};
  // The prefixes "file " and "name " keep an existing file from matching a missing one. stat
  // follows links, so a link and its target get one identity.
  if (stat(path.c_str(), &st) == 0)
    return "file " + std::to_string(st.st_dev) + ":" +
           std::to_string(st.st_ino);
  const size_t slash = path.rfind('/');
  // The slash stays in the folder part, so "/x" resolves "/" and not an empty path.
  const std::string folder =
      slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name =
      slash == std::string::npos ? path : path.substr(slash + 1);
  return "name " + RealPath(folder) + "/" + name;
}

}  // namespace

bool SameFileOrName(const std::string &a, const std::string &b) {
  return FileIdentity(a) == FileIdentity(b);
}

std::string CheckOutputsDiffer(const std::vector<OutputFile> &files) {
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t j = i + 1; j < files.size(); ++j)
      if (!files[i].path.empty() && !files[j].path.empty() &&
          SameFileOrName(files[i].path, files[j].path))
        return message::OutputsOneFile(files[i].option + " " + files[i].path,
                                       files[j].option + " " + files[j].path);
  return {};
}

std::string RejectedSuffix(const std::string &path,
                           bool (*isPart)(std::string_view part)) {
  struct stat st {};
  // Tries the longest file name first: "a.img:X:Y" tests "a.img:X", then "a.img", and the parts
  // are then X and Y. Stopping at colon 0 avoids an empty name and keeps colon - 1 from wrapping.
  for (size_t colon = path.rfind(':'); colon != std::string::npos && colon > 0;
       colon = path.rfind(':', colon - 1)) {
    if (stat(path.substr(0, colon).c_str(), &st) != 0) continue;
    std::string_view rest = std::string_view(path).substr(colon + 1);
    for (;;) {
      const size_t next = rest.find(':');
      const std::string_view part = rest.substr(0, next);
      if (!isPart(part)) return std::string(part);
      if (next == std::string_view::npos) return path.substr(colon + 1);
      rest.remove_prefix(next + 1);
    }
  }
  return {};
}

std::string ShortPath(const std::string &path, size_t width) {
  if (path.size() <= width) return path;
  if (width < 5) return path.substr(path.size() - width);
  // A third of what the dots leave goes to the head, the rest to the tail with the file name:
  // width 20 gives 5 + 3 + 12.
  const size_t head = (width - 3) / 3;
  return path.substr(0, head) + "..." +
         path.substr(path.size() - (width - 3 - head));
}

std::string CheckNotInUse(const std::string &path) {
  // Without O_CREAT, Linux takes O_EXCL on a block device as a claim, failing with EBUSY when
  // another holds it.
  const int fd = open(path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return {};
  }
  if (errno == EBUSY) return message::InUse(path);
  return message::CannotOpen(path, strerror(errno));
}

}  // namespace host
