// Runs the program under test (drvclone or flpimage, PROGRAM_PATH of the
// test target) in a scratch folder of its own: small image
// files, the exit status, what it wrote to standard error, the folder's
// files afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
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
  // Runs another program (its path) here with args, as Run does; it may run
  // while the program under test does, and from another thread.
  RunResult RunOther(const std::string &program,
                     const std::vector<std::string> &args) const;

  pid_t child() const { return child_; }  // of the latest run
  pid_t other() const { return other_; }  // of the latest RunOther, or -1

  // The runs from now on write no file past bytes (as under ulimit -f).
  void LimitFileSize(uint64_t bytes) { fileSizeLimit_ = bytes; }
  // The runs from now on have name=value in their environment.
  void SetEnvironment(const std::string &name, const std::string &value) {
    environment_.emplace_back(name, value);
  }
  // The runs from now on start with these of descriptors 0, 1 and 2 closed
  // (as under 2>&-); what a closed 2 would have shown is not read.
  void CloseStandard(const std::vector<int> &descriptors) {
    closed_ = descriptors;
  }
  // The runs from now on run program (its path), not PROGRAM_PATH.
  void UseProgram(const std::string &program) { program_ = program; }
  // The runs from now on write their standard output to path (/dev/full).
  void OutputTo(const std::string &path) { output_ = path; }
  // The runs from now on have library preloaded.
  void Preload(const std::string &library);
  // The runs from now on read and write the files whose paths end with
  // suffix usPerSector microseconds for each sector (slow_io.cpp): their
  // passes last long enough to be stopped in the middle.
  void SlowDown(const std::string &suffix, int usPerSector);

  // Every file here (not the output files of Run) with its bytes.
  std::map<std::string, std::string> Files() const;

 private:
  RunResult Start(const std::string &program, const char *errors,
                  std::atomic<pid_t> &pid, const std::vector<std::string> &args,
                  int afterMs, const std::function<void()> &during) const;
  std::string path_;
  mutable std::atomic<pid_t> child_ = -1;  // the run in progress
  mutable std::atomic<pid_t> other_ = -1;  // RunOther's
  uint64_t fileSizeLimit_ = 0;             // 0: none
  std::vector<int> closed_;
  std::string output_ = "/dev/null";
  std::string program_;  // empty: PROGRAM_PATH
  std::vector<std::pair<std::string, std::string>> environment_;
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
// The state letter of /proc/pid/stat ('T' stopped, 'Z' ended), or 0 when
// there is no such process.
char StateOf(pid_t pid);
// Waits until reached() or until pid (a run of this process) ended, and
// then stops pid (SIGSTOP): true when it stands stopped, before its end.
bool HoldWhen(pid_t pid, const std::function<bool()> &reached);
// HoldWhen the copy has reached the sector at offset of path, which it
// fills with sector: the pass stands stopped there.
bool HoldAtCopy(pid_t pid, const std::string &path, uint64_t offset,
                const std::string &sector);
// HoldWhen pid holds a lock on path that keeps others from reading it.
bool HoldWhenLocks(pid_t pid, const std::string &path);
// Where pid stands in its open TAVO-IMG.FIL (the bytes written while
// imaging, read while writing back), or -1 when it has none open. The
// front end's lock holds the file open too, never moving from 0.
long ImagePosition(pid_t pid);
// Runs pid in short slices (SIGSTOP, SIGCONT) until it stands at or past
// from in its image file, and leaves it stopped there: true. False when it
// ended or got to end first (and it runs on).
bool HoldAt(pid_t pid, long from, long end);
// A number the screen file shows in a line like "12 sectors on target
// drive are bad.", or -1.
long CountOnScreen(const std::string &screen, const std::string &rest);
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
