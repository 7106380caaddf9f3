// Identifying, checking, opening and creating the drives' media.
#include "host/drives.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/errors.h"
#include "host/paths.h"

namespace host {

namespace {

// What a path names, for the same-medium test.
struct Identity {
  bool exists = false;
  bool block = false;
  dev_t dev = 0;
  ino_t ino = 0;
  dev_t rdev = 0;
  std::string canonical;  // resolved path (of the parent for a new file)
  std::string node;       // sysfs node of a block device
  std::string disk;       // sysfs node of its whole disk
};

std::string SysfsNode(dev_t rdev) {
  return RealPath("/sys/dev/block/" + std::to_string(major(rdev)) + ":" +
                  std::to_string(minor(rdev)));
}

// The sysfs directory of the whole disk a partition belongs to.
std::string WholeDisk(const std::string &node) {
  struct stat st;
  if (node.empty() || stat((node + "/partition").c_str(), &st) != 0)
    return node;
  return node.substr(0, node.rfind('/'));
}

std::string Identify(const DriveArgument &spec, Identity &id) {
  struct stat st;
  if (stat(spec.path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
      return message::NotADrive(spec.path);
    id.exists = true;
    id.block = S_ISBLK(st.st_mode);
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.rdev = st.st_rdev;
    id.canonical = RealPath(spec.path);
    if (id.block) {
      id.node = SysfsNode(st.st_rdev);
      id.disk = WholeDisk(id.node);
    }
    return {};
  }
  if (errno != ENOENT) return message::CannotOpen(spec.path, ErrorOf(errno));
  if (spec.readOnly) return message::ReadOnlyMissing(spec.path);
  if (!spec.hasGeometry) return message::NeedsGeometry(spec.path);
  const size_t slash = spec.path.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : spec.path.substr(0, slash + 1);
  const std::string parent = RealPath(dir);
  if (parent.empty()) return message::CannotOpen(spec.path, ErrorOf(errno));
  id.canonical = parent + "/" + spec.path.substr(slash + 1);
  return {};
}

bool SameMedium(const Identity &a, const Identity &b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return a.canonical == b.canonical;
  if (a.dev == b.dev && a.ino == b.ino) return true;
  if (!a.block || !b.block) return false;
  if (a.rdev == b.rdev) return true;
  // A whole disk and one of its partitions overlap.
  return !a.disk.empty() && a.disk == b.disk &&
         (a.node == a.disk || b.node == b.disk);
}

// OpenImage's message without its leading "path: ".
std::string Reason(const std::string &path, const std::string &error) {
  const std::string prefix = path + ": ";
  return error.compare(0, prefix.size(), prefix) == 0
             ? error.substr(prefix.size())
             : error;
}

// A medium to be written must open for writing; the error says why not.
std::string CheckWritable(const std::string &path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return message::CannotOpenForWriting(path, ErrorOf(errno));
  close(fd);
  return {};
}

std::string OpenExisting(HostDrive &drive, const Identity &id) {
  const DriveArgument &spec = drive.spec;
  if (id.block) {
    const std::string busy = CheckNotInUse(spec.path);
    if (!busy.empty()) return busy;
  }
  if (!spec.readOnly) {
    const std::string refused = CheckWritable(spec.path);
    if (!refused.empty()) return refused;
  }
  const vpc::OpenedStore opened = vpc::OpenImage(spec.path, spec.readOnly);
  if (!opened.store)
    return message::CannotOpen(spec.path, Reason(spec.path, opened.error));
  drive.store = opened.store;
  drive.blockDevice = id.block;
  if (spec.hasGeometry) {
    drive.geometry = spec.geometry;
    return {};
  }
  drive.geometry = TranslatedGeometry(opened.store->Size());
  if (drive.geometry.cylinders == 0)
    return message::TooSmall(spec.path, opened.store->Size());
  return {};
}

std::string Create(HostDrive &drive) {
  const DriveArgument &spec = drive.spec;
  const vpc::OpenedStore opened =
      vpc::OpenImage(spec.path, false, GeometryBytes(spec.geometry));
  // OpenImage may fail after it made the file (mapping it): remove it.
  struct stat st;
  drive.created = stat(spec.path.c_str(), &st) == 0;
  if (!opened.store)
    return message::CannotOpen(spec.path, Reason(spec.path, opened.error));
  drive.store = opened.store;
  drive.geometry = spec.geometry;
  return {};
}

void RemoveCreated(std::vector<HostDrive> &drives) {
  for (HostDrive &d : drives) {
    d.store.reset();
    if (d.created) unlink(d.spec.path.c_str());
  }
}

}  // namespace

std::string OpenDrives(const std::vector<DriveArgument> &specs,
                       std::vector<HostDrive> &drives) {
  drives.clear();
  std::vector<Identity> ids;
  for (size_t i = 0; i < specs.size(); ++i) {
    if (specs[i].path.empty()) continue;
    Identity id;
    const std::string error = Identify(specs[i], id);
    if (!error.empty()) return error;
    for (size_t j = 0; j < ids.size(); ++j)
      if (SameMedium(ids[j], id))
        return message::SameMedium(drives[j].spec.path, specs[i].path);
    HostDrive drive;
    drive.number = uint8_t(0x80 + i);
    drive.spec = specs[i];
    drives.push_back(drive);
    ids.push_back(id);
  }
  for (size_t i = 0; i < drives.size(); ++i) {
    if (!ids[i].exists) continue;
    const std::string error = OpenExisting(drives[i], ids[i]);
    if (!error.empty()) {
      drives.clear();
      return error;
    }
  }
  for (size_t i = 0; i < drives.size(); ++i) {
    if (ids[i].exists) continue;
    const std::string error = Create(drives[i]);
    if (!error.empty()) {
      RemoveCreated(drives);
      drives.clear();
      return error;
    }
  }
  return {};
}

std::string DriveText(const HostDrive &drive, size_t width) {
  const vpc::Geometry &g = drive.geometry;
  std::string size = SizeText(drive.store ? drive.store->Size() : 0);
  size.erase(size.find(' '), 1);
  const std::string head = std::to_string(drive.number - 0x80) +
                           (drive.blockDevice ? ":dev " : ":img ");
  const std::string tail = " " + size + " " + std::to_string(g.cylinders) +
                           "/" + std::to_string(g.heads) + "/" +
                           std::to_string(g.sectors) +
                           (drive.spec.readOnly ? " ro" : "");
  const size_t room = width > head.size() + tail.size() + 4
                          ? width - head.size() - tail.size()
                          : 4;
  return head + ShortPath(drive.spec.path, room) + tail;
}

}  // namespace host
