// drvclone for Linux: the options, the drives, then the program on the
// virtual PC.
#include <cstdio>
#include <vector>

#include "host/demo.h"
#include "host/drives.h"
#include "host/errors.h"
#include "host/options.h"
#include "host/session.h"

int main(int argc, char **argv) {
  host::Options options;
  const std::string error = host::ParseOptions(argc, argv, options);
  if (!error.empty()) host::Refuse(error);
  if (options.help) {
    std::fputs(host::HelpText(), stdout);
    return 0;
  }
  // The drives from the command line, unless a demo replaces both below. Only a demo brings
  // faults; otherwise faults80 stays empty.
  std::vector<host::DriveArgument> specs = {options.drive[0], options.drive[1]};
  std::vector<vpc::Fault> faults80;
  if (options.demo) {
    host::Demo demo;
    const std::string made = host::MakeDemo(demo);
    if (!made.empty()) host::Refuse(made);
    specs = {demo.source, demo.target};
    faults80 = demo.sourceFaults;
  }
  // The screen file is opened after the drives and is handed them, and only if they were not
  // refused. Until then screenFd stays -1, and the session starts only when both steps succeeded.
  std::vector<host::HostDrive> drives;
  std::string refused = host::OpenDrives(specs, drives);
  int screenFd = -1;
  if (refused.empty())
    refused = host::OpenScreenFile(options.screenFile, drives, screenFd);
  if (!refused.empty()) host::Refuse(refused);
  host::RunSession(options, drives, faults80, screenFd);
}
