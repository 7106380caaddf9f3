// drvclone's rule for its drives, and the drives as the status line names them.
#include "host/drvclone/drives.h"

#include "host/common/drive_opener.h"
#include "host/common/errors.h"
#include "host/common/paths.h"

namespace host {

namespace {

// Turns drive arguments into opened drives, and a drive into a short text. OpenDrives numbers the
// drives and hands them with Rule to OpenDriveMedia; Rule carries the functions here that give a
// new image's size, a drive's geometry and the clash of two drives. OpenScreenFile works on the
// list OpenDrives filled, so it comes after it.
uint64_t NewBytes(const HostDrive &drive) {
  const DriveArgument &a = drive.argument;
  return a.hasGeometry ? GeometryBytes(a.geometry) : 0;
}

// The geometry given, else the translation of the medium's size.
std::string TakeGeometry(HostDrive &drive) {
  const DriveArgument &argument = drive.argument;
  if (argument.hasGeometry) {
    drive.geometry = argument.geometry;
    return {};
  }
  // Needs the store, so the medium has to be open by now. No cylinders means that the medium does
  // not fill even one.
  drive.geometry = TranslatedGeometry(drive.store->Size());
  if (drive.geometry.cylinders == 0)
    return message::TooSmall(argument.path, drive.store->Size());
  return {};
}

// Drive 81h against 80h, named in that order.
std::string Overlaps(const HostDrive &drive,
                     const std::vector<HostDrive> &drives) {
  for (const HostDrive &other : drives) {
    // Compares addresses, so drive must be an element of drives and not a copy. Stopping here also
    // names the earlier drive first.
    if (&other == &drive) break;  // the drives before it
    if (SameMedium(other.identity, drive.identity))
      return message::SameMedium(other.argument.path, drive.argument.path);
  }
  return {};
}

const DriveRule<HostDrive> Rule = {
    {IsDriveSuffix, message::UnknownDriveSuffix, message::ReadOnlyMissing,
     message::NeedsGeometry},
    NewBytes,
    TakeGeometry,
    Overlaps};

}  // namespace

std::string OpenDrives(const std::vector<DriveArgument> &arguments,
                       std::vector<HostDrive> &drives) {
  drives.clear();
  for (size_t i = 0; i < arguments.size(); ++i) {
    // A skipped argument still uses up its number: with the second path alone, drives holds one
    // element, numbered 81h.
    if (arguments[i].path.empty()) continue;
    HostDrive drive;
    drive.number = uint8_t(pc::drive::FirstHard + i);
    drive.argument = arguments[i];
    drives.push_back(drive);
  }
  return OpenDriveMedia(drives, Rule);
}

std::string OpenScreenFile(const std::string &path,
                           std::vector<HostDrive> &drives, int &fd) {
  const std::string error = OpenScreenOver(path, OpenedMedia(drives), fd);
  if (!error.empty()) RemoveCreated(drives);
  return error;
}

// The name says which file is which, and "ro" what may not be written:
// both stay longest.
std::string DriveText(const HostDrive &drive, size_t width) {
  const vpc::Geometry &g = drive.geometry;
  std::string size = SizeText(drive.store ? drive.store->Size() : 0);
  // "10.3 MB" becomes "10.3MB". The text must hold a blank, as erase throws when find gives npos.
  size.erase(size.find(' '), 1);
  const char *kind = drive.created       ? ":new "
                     : drive.blockDevice ? ":dev "
                                         : ":img ";
  const std::string head =
      std::to_string(drive.number - pc::drive::FirstHard) + kind;
  const std::string &path = drive.argument.path;
  const std::string ro = drive.argument.readOnly ? " ro" : "";
  const std::string geometry =
      " " + std::to_string(g.cylinders) + "/" + std::to_string(g.heads) + "/" +
      std::to_string(g.sectors) + (drive.created ? " empty" : "");
  // Longest tail first: "0:img demo/source.img 10.3MB 20/16/63" takes 37 columns; at width 30 the
  // geometry goes, at 25 the size too.
  for (const std::string &tail :
       {" " + size + geometry + ro, " " + size + ro, ro})
    if (head.size() + path.size() + tail.size() <= width)
      return head + path + tail;
  // Compared before subtracting, since size_t would wrap. The path gets at least 4, so a very
  // small width can be exceeded.
  const size_t room =
      width > head.size() + ro.size() + 4 ? width - head.size() - ro.size() : 4;
  return head + ShortPath(path, room) + ro;
}

}  // namespace host
