// ddrescue's mapfiles as the end-to-end tests read them: through
// ddrescuelog (DDRESCUELOG, the test program's definition), in a shell in
// a test's folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "tests/host/drvclone_run.h"

namespace host_test {

// Runs a shell command in dir; its standard output, and its status in
// status.
inline std::string Shell(const ScratchDir &dir, const std::string &command,
                         int &status) {
  const std::string out = dir / "shell.out";
  const std::string line =
      "cd '" + dir.path() + "' && " + command + " > '" + out + "' 2>&1";
  status = std::system(line.c_str());
  return ReadFile(out);
}

// The 512-byte blocks of map whose status is one of types, by ddrescuelog.
inline std::set<uint64_t> Blocks(const ScratchDir &dir, const std::string &map,
                                 const std::string &types) {
  int status = 0;
  const std::string listed =
      Shell(dir, std::string(DDRESCUELOG) + " -b512 -l'" + types + "' " + map,
            status);
  EXPECT_EQ(status, 0) << listed;
  std::set<uint64_t> blocks;
  std::istringstream in(listed);
  for (uint64_t b; in >> b;) blocks.insert(b);
  return blocks;
}

}  // namespace host_test
