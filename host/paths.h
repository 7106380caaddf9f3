// Path helpers both front ends use to check their media.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// The resolved absolute path, or empty when it cannot be resolved.
std::string RealPath(const std::string &path);

// path cut in the middle to width characters ("/very/lo...e/disk.img").
std::string ShortPath(const std::string &path, size_t width);

// A block device held by someone else (mounted, a RAID member, another
// program's exclusive open) cannot be opened O_EXCL: the message saying so,
// or empty when it is free.
std::string CheckNotInUse(const std::string &path);

}  // namespace host
