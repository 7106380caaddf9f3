// Runs the program under test (drvclone or flpimage, PROGRAM_PATH of the
// test target) in a scratch folder of its own: small image
// files, the exit status, what it wrote to standard error, the folder's
// files afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace host_test {

struct RunResult {
  int status = -1;  // exit status; 128 + n when killed by signal n
  std::string errors;
};

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const {
    return path_ + "/" + name;
  }

  // Runs the program here with args, standard input and output not terminals.
  // signalAfterMs > 0 sends signal that long after the start.
  RunResult Run(const std::vector<std::string> &args, int signal = 0,
                int signalAfterMs = 0) const;
  // Runs drvclone here with args and calls during afterMs after the start
  // (in this process, while drvclone runs).
  RunResult RunWhile(const std::vector<std::string> &args, int afterMs,
                     const std::function<void()> &during) const;

  pid_t child() const { return child_; }  // of the latest run

  // Every file here (not the output files of Run) with its bytes.
  std::map<std::string, std::string> Files() const;

 private:
  std::string path_;
  mutable pid_t child_ = -1;  // the run in progress
};

// Runs the program in dir with args and checks that it refused to start:
// status 2, message in what it wrote to standard error, and no file of dir
// written or removed (named, not shown: images are megabytes).
::testing::AssertionResult Refused(const ScratchDir &dir,
                                   const std::vector<std::string> &args,
                                   const std::string &message);

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
// A sparse file of size bytes.
void MakeSparse(const std::string &path, uint64_t size);
// An image of size bytes whose every sector differs from every other.
std::string PatternImage(uint64_t size, uint8_t seed);
bool Exists(const std::string &path);
// What command prints, without its last line breaks.
std::string Output(const std::string &command);

// A small tmpfs at dir/small for the test, when the test may mount one.
class SmallTmpfs {
 public:
  SmallTmpfs(const ScratchDir &dir, const char *size);
  ~SmallTmpfs();
  const std::string &skipReason() const { return why_; }
  const std::string &path() const { return path_; }

 private:
  std::string path_, why_;
};

}  // namespace host_test
