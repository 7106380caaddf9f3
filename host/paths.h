// Path helpers both front ends use to check their media.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// The resolved absolute path, or empty when it cannot be resolved.
std::string RealPath(const std::string &path);

// Whether a and b name one file: the same file when both exist (through
// links too), else the same name in the same resolved folder.
bool SameFileOrName(const std::string &a, const std::string &b);

// The refusal of two output files of the run (each given as the option and
// its path, "--screen FILE") that are one file; empty when all differ.
struct OutputFile {
  std::string option, path;
};
std::string CheckOutputsDiffer(const std::vector<OutputFile> &files);

// path cut in the middle to width characters ("/very/lo...e/disk.img").
std::string ShortPath(const std::string &path, size_t width);

// A block device held by someone else (mounted, a RAID member, another
// program's exclusive open) cannot be opened O_EXCL: the message saying so,
// or empty when it is free.
std::string CheckNotInUse(const std::string &path);

}  // namespace host
