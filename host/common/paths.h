// Path helpers both front ends use to check their media.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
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

// For a path that does not exist but names an existing file followed by
// ":PART..." ("a.img:X:Y" with a.img there): the first PART that isPart
// rejects (all of them when none is); empty when no such file exists.
std::string RejectedSuffix(const std::string &path,
                           bool (*isPart)(std::string_view part));

// path cut in the middle to width characters ("/very/lo...e/disk.img").
std::string ShortPath(const std::string &path, size_t width);

// A block device held by someone else (mounted, a RAID member, another
// program's exclusive open) cannot be opened O_EXCL: the message saying so,
// or empty when it is free.
std::string CheckNotInUse(const std::string &path);

}  // namespace host
