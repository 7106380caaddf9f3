// Identifying, checking, opening and creating the drives' media.
#include "host/drvclone/drives.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/common/errors.h"
#include "host/common/paths.h"

namespace host {

namespace {

std::string Identify(const DriveArgument &argument, MediumIdentity &id) {
  const std::string held = CheckNotInHeldFolder(argument.path, argument.path);
  if (!held.empty()) return held;
  bool missing = false;
  const std::string error = IdentifyExisting(argument.path, id, missing);
  if (!missing) return error;
  const std::string suffix = RejectedSuffix(argument.path, IsDriveSuffix);
  if (!suffix.empty())
    return message::UnknownDriveSuffix(argument.path, suffix);
  if (argument.readOnly) return message::ReadOnlyMissing(argument.path);
  if (!argument.hasGeometry) return message::NeedsGeometry(argument.path);
  id.canonical = NewFileName(argument.path);
  if (id.canonical.empty())
    return message::CannotOpen(argument.path, ErrorOf(errno));
  return {};
}

std::string OpenExisting(HostDrive &drive) {
  const DriveArgument &argument = drive.argument;
  store::OpenedStore opened;
  const std::string refused = OpenExistingMedium(
      argument.path, argument.readOnly, drive.identity, opened);
  if (!refused.empty()) return refused;
  TakeOpened(drive, opened);
  if (argument.hasGeometry) {
    drive.geometry = argument.geometry;
    return {};
  }
  drive.geometry = TranslatedGeometry(opened.store->Size());
  if (drive.geometry.cylinders == 0)
    return message::TooSmall(argument.path, opened.store->Size());
  return {};
}

std::string Create(HostDrive &drive) {
  const DriveArgument &argument = drive.argument;
  const store::OpenedStore opened =
      store::OpenImage(argument.path, false, GeometryBytes(argument.geometry));
  drive.created = opened.created;  // removed again on a failure
  if (!opened.store) {
    if (IsLink(argument.path)) return message::LinkToNothing(argument.path);
    return OpenFailure(argument.path, opened);
  }
  TakeOpened(drive, opened);
  drive.geometry = argument.geometry;
  return {};
}

// Opens the existing media first, then creates the new ones; then compares
// what was really opened, which a link or another program may have changed.
std::string OpenAll(std::vector<HostDrive> &drives) {
  for (HostDrive &d : drives) {
    if (!d.identity.exists) continue;
    const std::string error = OpenExisting(d);
    if (!error.empty()) return error;
  }
  for (HostDrive &d : drives) {
    if (d.identity.exists) continue;
    const std::string error = Create(d);
    if (!error.empty()) return error;
  }
  for (size_t i = 0; i < drives.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (SameMedium(drives[j].identity, drives[i].identity))
        return message::SameMedium(drives[j].argument.path,
                                   drives[i].argument.path);
  return {};
}

}  // namespace

std::string OpenDrives(const std::vector<DriveArgument> &arguments,
                       std::vector<HostDrive> &drives) {
  drives.clear();
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i].path.empty()) continue;
    HostDrive drive;
    drive.number = uint8_t(pc::drive::FirstHard + i);
    drive.argument = arguments[i];
    const std::string error = Identify(arguments[i], drive.identity);
    if (!error.empty()) return error;
    for (const HostDrive &other : drives)
      if (SameMedium(other.identity, drive.identity))
        return message::SameMedium(other.argument.path, arguments[i].path);
    drives.push_back(drive);
  }
  // A dangling link that names none of the new images.
  for (const HostDrive &d : drives)
    if (!d.identity.exists && IsLink(d.argument.path))
      return message::LinkToNothing(d.argument.path);
  const std::string error = OpenAll(drives);
  if (!error.empty()) RemoveCreated(drives);
  return error;
}

std::string OpenScreenFile(const std::string &path,
                           std::vector<HostDrive> &drives, int &fd) {
  std::vector<MediumIdentity> media;
  for (const HostDrive &d : drives) media.push_back(d.identity);
  const std::string error = OpenScreenOver(path, media, fd);
  if (!error.empty()) RemoveCreated(drives);
  return error;
}

// The name says which file is which, and "ro" what may not be written:
// both stay longest.
std::string DriveText(const HostDrive &drive, size_t width) {
  const vpc::Geometry &g = drive.geometry;
  std::string size = SizeText(drive.store ? drive.store->Size() : 0);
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
  for (const std::string &tail :
       {" " + size + geometry + ro, " " + size + ro, ro})
    if (head.size() + path.size() + tail.size() <= width)
      return head + path + tail;
  const size_t room =
      width > head.size() + ro.size() + 4 ? width - head.size() - ro.size() : 4;
  return head + ShortPath(path, room) + ro;
}

}  // namespace host
