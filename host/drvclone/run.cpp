// drvclone's run on the virtual PC.
#include "host/drvclone/run.h"

#include "host/drvclone/drive_line.h"
#include "host/drvclone/rescue_map.h"
#include "host/common/session.h"

namespace host {

namespace {

// Turns the options and the opened drives into a machine configuration and a set of file hooks,
// then hands both to RunMachine. The hooks call passRange when they run, not when they are set up,
// so the drive line and the maps use the range as it stands then. They hold options and drives by
// reference, so both must outlive the run.
vpc::Config MachineConfig(const Options &options,
                          const std::vector<HostDrive> &drives,
                          const std::vector<vpc::Fault> &faults80) {
  vpc::Config config;
  for (const HostDrive &d : drives) {
    vpc::DriveConfig drive;
    drive.number = d.number;
    drive.geometry = d.geometry;
    drive.store = d.store;
    drive.media =
        d.argument.readOnly ? vpc::Media::WriteProtected : vpc::Media::Present;
    if (d.number == pc::drive::FirstHard) drive.faults = faults80;
    config.drives.push_back(drive);
  }
  config.programPath = "C:\\DRVCLONE.COM";
  config.keyScript = options.keys;
  config.clock = vpc::ClockMode::Host;
  config.recordTraffic = false;  // nobody looks at it; bells have a hook
  config.mouse.present = true;   // {Click} and the terminal's clicks
  // Both tests apply to each IDE device alike; with another channel setting the device keeps its
  // default answer.
  for (vpc::IdeDeviceConfig &device : config.ide) {
    if (options.ide == IdeChannel::Absent)
      device.answer = vpc::IdeAnswer::Absent;
    if (options.ide == IdeChannel::Stuck)
      device.answer = vpc::IdeAnswer::NeverReady;
  }
  return config;
}

}  // namespace

void RunSession(const Options &options, const std::vector<HostDrive> &drives,
                const std::vector<vpc::Fault> &faults80,
                progress::Range (*passRange)(), int screenFd) {
  RunFiles files;
  files.screenFile = options.screenFile;
  files.screenFd = screenFd;
  files.screenshotFile = options.screenshotFile;
  AddDrives(files, drives);
  // The two hooks go together: the maps are built from sector outcomes, whose recording
  // StartRescueMaps turns on. Without --map neither is set.
  if (!options.mapFile.empty()) {
    files.startMaps = StartRescueMaps;
    files.writeMaps = [&options, &drives, passRange] {
      return WriteRescueMaps(options.mapFile, passRange(), drives);
    };
  }
  RunMachine(
      MachineConfig(options, drives, faults80),
      [&drives, passRange] {
        return DriveLine(drives, progress::Now(passRange()));
      },
      files);
}

}  // namespace host
