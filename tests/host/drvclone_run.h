// Runs the program under test (drvclone or flpimage, PROGRAM_PATH of the
// test target) in a scratch folder of its own: small image
// files, the exit status, what it wrote to standard error, the folder's
// files afterwards.
#pragma once

#include <cstdint>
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

  // Every file here (not the output files of Run) with its bytes.
  std::map<std::string, std::string> Files() const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
// A sparse file of size bytes.
void MakeSparse(const std::string &path, uint64_t size);
// An image of size bytes whose every sector differs from every other.
std::string PatternImage(uint64_t size, uint8_t seed);
bool Exists(const std::string &path);

}  // namespace host_test
