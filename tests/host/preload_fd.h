// For the shims preloaded into a program under test: whether descriptor fd
// is open on a file whose path ends with the suffix in environment variable
// name (none set: no file is).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

inline bool FdPathEndsWith(int fd, const char *name) {
  const char *suffix = std::getenv(name);
  if (!suffix || !*suffix) return false;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  const size_t length = size_t(n), want = std::strlen(suffix);
  return length >= want && std::memcmp(path + length - want, suffix, want) == 0;
}
