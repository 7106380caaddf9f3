// flpimage for Linux: the options, the floppies and the folder, then the
// program on the virtual PC.
#include <cstdio>
#include <vector>

#include "host/common/errors.h"
#include "host/flpimage/drives.h"
#include "host/flpimage/options.h"
#include "host/common/paths.h"
#include "host/common/screen.h"
#include "host/common/session.h"
#include "host/common/streams.h"

namespace {

// A floppy drive of its type; no floppy in it when there is no store.
vpc::DriveConfig FloppyDriveOf(const host::HostFloppy &f) {
  // The type pointer is followed without a check, so a floppy must have its type settled before it
  // comes here.
  vpc::DriveConfig drive = vpc::FloppyDrive(f.number, f.kind->type);
  drive.store = f.store;
  if (!f.store) drive.media = vpc::Media::Absent;
  if (f.argument.readOnly) drive.media = vpc::Media::WriteProtected;
  return drive;
}

// Drives are added in the order of floppies and each entry carries its own number, so a run with
// --fdb alone gives a single entry, for B:.
vpc::Config MachineConfig(const host::FlpimageOptions &options,
                          const std::vector<host::HostFloppy> &floppies,
                          const std::string &folder) {
  vpc::Config config;
  for (const host::HostFloppy &f : floppies)
    config.drives.push_back(FloppyDriveOf(f));
  // The letter set here, defaultDrive and the start of programPath name the same drive and have to
  // change together.
  vpc::FolderDrive c;
  c.letter = 'C';
  c.folder = folder;
  config.folders = {c};
  config.defaultDrive = 'C';
  config.programPath = "C:\\FLPIMAGE.COM";
  config.commandTail = options.commandTail;
  config.keyScript = options.keys;
  config.clock = vpc::ClockMode::Host;
  config.recordTraffic = false;  // nobody looks at it; bells have a hook
  config.mouse.present = true;   // as drvclone's machine; the imager reads keys
  return config;
}

// Two floppies at 30 characters, each with a separator of 3, take 66 columns; the folder gets what
// is left of host::Columns.
std::string StatusLine(const std::vector<host::HostFloppy> &floppies,
                       const std::string &folder) {
  std::string line;
  for (const host::HostFloppy &f : floppies)
    line += host::FloppyText(f, 30) + " | ";
  if (floppies.empty()) line = "no floppy drives (give --fda or --fdb) | ";
  const std::string c = "C: " + folder;
  // Both numbers are unsigned, so the comparison has to come first: subtracting a longer line
  // would wrap round to a huge room.
  const size_t room =
      host::Columns > line.size() ? host::Columns - line.size() : 0;
  // A folder text that does not fit keeps its end: with 50 characters and room for 20, the last 14
  // follow the 6 of "C: ...".
  return line +
         (c.size() <= room ? c : "C: ..." + c.substr(c.size() - room + 6));
}

// What the run writes beside the floppies, and the folder flushed with them.
host::RunFiles FilesOf(const host::FlpimageOptions &options,
                       const std::vector<host::HostFloppy> &floppies,
                       const std::string &folder, int screenFd) {
  host::RunFiles files;
  files.screenFile = options.screenFile;
  files.screenFd = screenFd;
  files.screenshotFile = options.screenshotFile;
  host::AddDrives(files, floppies);
  files.flushMore = [folder] { return host::SyncFolder(folder); };
  // The unreadable sectors of the pass, which the screen shows as x.
  files.startMaps = vpc::StartSectorOutcomes;
  files.summary = [floppies] {
    std::vector<std::string> lines;
    for (const host::HostFloppy &f : floppies) {
      if (!f.store) continue;  // no floppy: the program says so itself
      const std::string line = host::UnreadableSummary(
          f.argument.path, vpc::SectorOutcomes(f.number));
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  };
  return files;
}

// The floppies opened, the folder locked, the output files checked: the
// refusal or empty.
std::string OpenEverything(const host::FlpimageOptions &options,
                           std::vector<host::HostFloppy> &floppies,
                           int &screenFd) {
  screenFd = -1;
  // This check needs nothing opened, so its refusal can return at once with no created floppy to
  // remove.
  std::string refused =
      host::CheckOutputsDiffer({{"--screen", options.screenFile},
                                {"--screenshot", options.screenshotFile}});
  if (!refused.empty()) return refused;
  // From here on a blank floppy file may have been created, so the steps no longer return early.
  // Each runs only while refused is empty, and the first refusal falls through to RemoveCreated.
  refused = host::OpenFloppies(options, floppies);
  if (refused.empty()) refused = host::LockFolder(options.dir);
  if (refused.empty())
    refused = host::CheckScreenshotFile(options.screenshotFile, options.dir,
                                        floppies);
  if (refused.empty())
    refused = host::OpenFlpimageScreen(options.screenFile, options.dir,
                                       floppies, screenFd);
  if (!refused.empty()) host::RemoveCreated(floppies);
  return refused;
}

}  // namespace

int main(int argc, char **argv) {
  host::KeepStandardDescriptorsTaken();
  host::IgnoreFileSizeLimitSignal();
  host::ProgramName = "flpimage";
  host::FlpimageOptions options;
  const std::string error = host::ParseFlpimageOptions(argc, argv, options);
  if (!error.empty()) host::Refuse(error);
  if (options.help || options.version)
    return host::PrintText(options.help ? host::FlpimageHelpText()
                                        : host::FlpimageVersionText());
  std::vector<host::HostFloppy> floppies;
  int screenFd = -1;
  const std::string refused = OpenEverything(options, floppies, screenFd);
  if (!refused.empty()) host::Refuse(refused);
  const std::string folder = host::RealPath(options.dir);
  if (folder.empty()) host::Refuse("--dir: gone");
  const std::string note =
      host::SwitchWithoutSettings(options.commandTail, folder);
  if (!note.empty()) host::Report(note);
  const std::string line = StatusLine(floppies, folder);
  host::RunMachine(
      MachineConfig(options, floppies, folder), [line] { return line; },
      FilesOf(options, floppies, folder, screenFd));
}
