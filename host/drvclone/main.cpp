// drvclone for Linux: the options, the drives, then the program on the
// virtual PC.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/drvclone/demo.h"
#include "host/drvclone/drives.h"
#include "host/common/errors.h"
#include "host/common/medium.h"
#include "host/drvclone/options.h"
#include "host/common/paths.h"
#include "host/drvclone/rescue_map.h"
#include "host/drvclone/run.h"
#include "host/common/session.h"
#include "host/common/streams.h"
#include "vpc/vpc.h"

namespace {

// The range the cloner noted for its pass.
host::progress::Range PassRange() {
  return vpc::NotedPass();
}

// The output files, which drvclone writes at the end, against the loop
// devices (--screen's file is checked once opened): the refusal or empty.
std::string CheckOutputsNotLoopBacking(const host::Options &options,
                                   const std::string &mapTarget) {
  // --map stands here twice because one option leads to two files; a refusal of either names the
  // option the operator typed.
  for (const auto &[option, path] :
       {std::pair<const char *, std::string>{"--map", options.mapFile},
        {"--map", mapTarget},
        {"--screenshot", options.screenshotFile}}) {
    const std::string refused =
        host::CheckNotLoopBacking(std::string(option) + " " + path, path);
    if (!refused.empty()) return refused;
  }
  return {};
}

}  // namespace

// Goes from the checks that touch least to those that need the drives open: options, demo images,
// output paths among themselves, drives, outputs against drives, the screen file, then the run.
// The first message in refused skips the later checks. The code after each Refuse counts on its
// not returning.
int main(int argc, char **argv) {
  // Before anything is opened: open takes the lowest free descriptor, so with 1 or 2 closed an
  // image could end up as standard output or standard error.
  host::KeepStandardDescriptorsTaken();
  host::IgnoreFileSizeLimitSignal();
  host::Options options;
  const std::string error = host::ParseOptions(argc, argv, options);
  if (!error.empty()) host::Refuse(error);
  if (options.help || options.version)
    return host::PrintText(options.help ? host::HelpText()
                                        : host::VersionText());
  std::vector<host::DriveArgument> drives = {options.drive[0],
                                             options.drive[1]};
  std::vector<vpc::Fault> faults80;
  if (options.demo) {
    host::Demo demo;
    const std::string made = host::MakeDemo(demo);
    if (!made.empty()) host::Refuse(made);
    // Nothing of the operator's is lost here, since ParseOptions refuses --demo together with
    // --hd0 or --hd1.
    drives = {demo.source, demo.target};
    faults80 = demo.sourceFaults;
  }
  // Without --map this stays empty; otherwise a file named just ".target" would be checked.
  const std::string target =
      options.mapFile.empty() ? "" : options.mapFile + ".target";
  std::string refused =
      host::CheckOutputsDiffer({{"--map", options.mapFile},
                                {"--map", target},
                                {"--screenshot", options.screenshotFile},
                                {"--screen", options.screenFile}});
  if (refused.empty()) refused = CheckOutputsNotLoopBacking(options, target);
  // Still ahead of OpenDrives, so a refusal up to here has no newly created drive image to remove.
  if (refused.empty()) refused = host::CheckMapWritable(options.mapFile);
  if (!refused.empty()) host::Refuse(refused);
  std::vector<host::HostDrive> opened;
  refused = host::OpenDrives(drives, opened);
  // After OpenDrives, because an output is compared with a drive by device and inode, which a new
  // image has only once it is created.
  if (refused.empty())
    refused = host::CheckOutputFiles(
        {options.mapFile, target, options.screenshotFile}, opened);
  int screenFd = -1;
  if (refused.empty())
    refused = host::OpenScreenFile(options.screenFile, opened, screenFd);
  if (!refused.empty()) host::Refuse(refused);
  host::RunSession(options, opened, faults80, PassRange, screenFd);
}
