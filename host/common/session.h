// One run of the program on the virtual PC: the machine built from the
// options, the host hooks (keys, refresh, bell), the signals, and every
// ending: the final screen, the terminal given back, the drives flushed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vpc/config.h"

namespace host {

// What a run writes and flushes beside its drives.
struct RunFiles {
  std::string screenFile;      // --screen, written at the end
  int screenFd = -1;           // screenFile opened at the start, or -1
  std::string screenshotFile;  // --screenshot
  std::vector<std::pair<uint8_t, std::string>> driveNames;  // number, path
  // Flushed with the drives (flpimage's folder): an error or empty.
  std::function<std::string()> flushMore;
  // drvclone's --map: started once the machine has booted (also what
  // flpimage's summary counts), written after the final flush, which tells
  // what did not reach the drives (an error or empty). A run with maps
  // keeps the new images they describe.
  std::function<void()> startMaps;
  std::function<std::string()> writeMaps;
  // What the run sums up on standard error at its end, after the flush
  // (flpimage's unreadable sectors): lines without the program's name, or
  // empty.
  std::function<std::vector<std::string>()> summary;
  // The images this run created. One that was never asked for a write is
  // removed at the end (unless the maps describe it), so that a run that
  // stopped before writing leaves no new file behind.
  struct NewImage {
    uint8_t number = 0;
    std::string path;
    uint64_t dev = 0, ino = 0;  // of the file created
  };
  std::vector<NewImage> newImages;
};

// Names each of drives (drvclone's or flpimage's) for the run's messages
// and notes the images it created.
template <class Drive>
void AddDrives(RunFiles &files, const std::vector<Drive> &drives) {
  for (const Drive &d : drives) {
    files.driveNames.emplace_back(d.number, d.argument.path);
    if (d.created)
      files.newImages.push_back(
          {d.number, d.argument.path, d.identity.dev, d.identity.ino});
  }
}

// A write past the file-size limit (ulimit -f) then fails with EFBIG, as
// one to a full disk fails, instead of ending the process with SIGXFSZ
// before the screen, the terminal or the maps are seen to. First thing in
// main, before any image is made.
void IgnoreFileSizeLimitSignal();

// Boots config and runs the program on it, the terminal (when there is one)
// showing the line driveLine makes afresh at each redraw (a few times a
// second) below the screen; writes files' final screen and picture. Never
// returns: the process ends with the program's exit code or a status of
// errors.h.
[[noreturn]] void RunMachine(const vpc::Config &config,
                             std::function<std::string()> driveLine,
                             const RunFiles &files);

}  // namespace host
