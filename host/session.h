// One run of the program on the virtual PC: the machine built from the
// options, the host hooks (keys, refresh, bell), the signals, and every
// ending: the final screen, the terminal given back, the drives flushed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/drives.h"
#include "host/options.h"
#include "host/progress.h"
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
  // The images this run created. One that was never asked for a write is
  // removed at the end (unless a --map describes it), so that a run that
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
// returns, as RunSession.
[[noreturn]] void RunMachine(const vpc::Config &config,
                             std::function<std::string()> driveLine,
                             const RunFiles &files);

// Boots the machine on drives and runs the program. Never returns: the
// process ends with the program's exit code or a status of errors.h.
// faults80: sectors of drive 80h that fail (the demo's). passRange: the
// range of the pass the program chose, for the progress in the drive line.
// screenFd: the --screen file opened at the start (OpenScreenFile), or -1.
[[noreturn]] void RunSession(const Options &options,
                             const std::vector<HostDrive> &drives,
                             const std::vector<vpc::Fault> &faults80,
                             progress::Range (*passRange)(), int screenFd);

}  // namespace host
