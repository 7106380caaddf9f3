// DOS file services on mapped host folders.
#include "vpc/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "disk/machine/pc_facts.h"
#include "dos/file_store.h"
#include "dos/files.h"
#include "dos/handles.h"
#include "dos/layout.h"
#include "dos/names.h"
#include "vpc/dos_attributes.h"
#include "vpc/dos_names.h"

namespace vpc {

namespace {

using dos::FirstHandle, dos::HandleCount;

struct Folder {
  FolderDrive drive;
  std::optional<uint64_t> free;  // what is left of the configured space
};

// The host's side of an open (dos/handles.h keeps DOS's), by its slot. The
// host file's offset follows DOS's pointer, so that the host sees where a
// pass stands in it as on DOS.
struct HostOpen {
  int fd = -1;
  size_t folder = 0;
  std::string key;  // DosPath::Relative, for the attributes
  bool written = false;
  // The length as DOS keeps it for the handle: the file's at the open, then
  // what this handle's writes made it. The host file may be cut short
  // behind DOS's back; DOS's own length is not.
  uint64_t length = 0;
};

struct FilesState {
  std::vector<Folder> folders;
  char defaultDrive = 'C';
  char programDrive = 'C';
  std::vector<uint8_t> remoteDrives;
  HostOpen opens[HandleCount];
  // The host files by their number in the handle table: one a device and
  // inode, so that two names of one file share as one.
  std::vector<std::pair<dev_t, ino_t>> numbers;
};
FilesState files;

Folder *FolderOf(char letter) {
  for (Folder &f : files.folders)
    if (f.drive.letter == letter) return &f;
  return nullptr;
}

size_t IndexOf(const Folder *f) {
  return size_t(f - files.folders.data());
}

// A name parsed and its folder found: 0 or the DOS error.
struct Located {
  DosPath path;
  Folder *folder = nullptr;
  HostEntry host;
};

uint16_t Locate(const char *name, bool wildcards, uint16_t badName,
                Located &out) {
  if (uint16_t e =
          ParseDosName(name, files.defaultDrive, wildcards, badName, out.path))
    return e;
  out.folder = FolderOf(out.path.drive);
  if (!out.folder) return pc::doserr::PathNotFound;
  return ResolveHost(out.folder->drive.folder, out.path, out.host);
}

// A file that names no file: the root, a trailing "." or "..".
uint16_t NeedsFile(const Located &l, uint16_t error) {
  return l.path.parts.empty() || l.path.namesDirectory ? error : 0;
}

uint8_t AttributesOf(const Located &l) {
  if (l.host.directory) return dosattr::Directory;
  uint8_t a = StoredAttributes(l.folder->drive.folder, l.path.Relative());
  // A host file this process may not write is read-only to DOS as well.
  if (access(l.host.path.c_str(), W_OK) != 0) a |= dosattr::ReadOnly;
  return a;
}

uint16_t FileNumber(const struct stat &st) {
  const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  for (size_t i = 0; i < files.numbers.size(); ++i)
    if (files.numbers[i] == id) return uint16_t(i);
  files.numbers.push_back(id);
  return uint16_t(files.numbers.size() - 1);
}

// An open handle: DOS's note of it and the host's.
struct Handle {
  dos::OpenFile *open = nullptr;
  HostOpen *host = nullptr;
};

Handle FileOf(uint16_t handle) {
  dos::OpenFile *open = dos::OpenOf(handle);
  if (!open) return {};
  return {open, &files.opens[dos::SlotOf(handle)]};
}

// ELOOP: a symbolic link where the file would go, which is never followed.
uint16_t HostError(int error) {
  return error == EACCES || error == EPERM || error == EROFS ||
                 error == EISDIR || error == ELOOP
             ? pc::doserr::AccessDenied
             : pc::doserr::FileNotFound;
}

// The host's side of handle's open: the file and where it lives.
void Attach(uint16_t handle, int fd, const Located &l, off_t length) {
  HostOpen &f = files.opens[dos::SlotOf(handle)];
  f = HostOpen{};
  f.fd = fd;
  f.folder = IndexOf(l.folder);
  f.key = l.path.Relative();
  f.length = uint64_t(length);
}

off_t SizeOf(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_size : 0;
}

uint32_t Sectors(uint64_t bytes) {
  return uint32_t(std::min<uint64_t>(bytes / pc::SectorBytes, UINT32_MAX));
}

// A folder's space in sectors: with an amount configured, what is left of
// it out of all of it; else the host file system's.
void SpaceOf(const Folder &f, uint32_t &free, uint32_t &total) {
  if (f.free) {
    free = Sectors(*f.free);
    total = Sectors(*f.drive.freeBytes);
    return;
  }
  struct statvfs vfs;
  if (statvfs(f.drive.folder.c_str(), &vfs) != 0) vfs = {};
  free = Sectors(uint64_t(vfs.f_bavail) * vfs.f_frsize);
  total = Sectors(uint64_t(vfs.f_blocks) * vfs.f_frsize);
}

// A file of the folder grew or shrank by delta bytes.
void Account(Folder &f, int64_t delta) {
  if (!f.free) return;
  *f.free = delta > 0 ? *f.free - std::min<uint64_t>(*f.free, uint64_t(delta))
                      : *f.free + uint64_t(-delta);
}

// DOS packs a time as hours:5 minutes:6 seconds/2:5 and a date as
// (year-1980):7 month:4 day:5.
void PackTime(time_t t, uint16_t &time, uint16_t &date) {
  struct tm tm;
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) tm = {0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
  time = uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  date = uint16_t((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

// The entries a search sees in a directory: "." and ".." below the root.
std::vector<DirEntry> SearchEntries(const HostEntry &dir, bool root) {
  std::vector<DirEntry> entries;
  if (!root) {
    entries.push_back({".", dir.path, true});
    entries.push_back({"..", dir.path, true});
  }
  for (const DirEntry &e : ListDosEntries(dir.path)) entries.push_back(e);
  return entries;
}

}  // namespace

// A folder that is no directory, or a letter twice, is refused at boot.
std::string ResetDosFiles(const Config &config) {
  CloseDosFiles();
  files = FilesState{};
  for (const FolderDrive &d : config.folders) {
    Folder f{d, d.freeBytes};
    f.drive.letter = char(std::toupper(uint8_t(d.letter)));
    const std::string drive = std::string("drive ") + f.drive.letter + ":";
    if (f.drive.letter < 'A' || f.drive.letter > 'Z')
      return "drive letter '" + std::string(1, d.letter) + "' is no letter";
    if (FolderOf(f.drive.letter)) return drive + " is mapped twice";
    struct stat st;
    if (stat(d.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return drive + " folder " + d.folder + " is not a directory";
    files.folders.push_back(f);
  }
  files.defaultDrive = char(std::toupper(uint8_t(config.defaultDrive)));
  if (config.programPath.size() > 1 && config.programPath[1] == ':')
    files.programDrive = char(std::toupper(uint8_t(config.programPath[0])));
  files.remoteDrives = config.remoteDrives;
  return {};
}

uint8_t DefaultDriveNumber() {
  return uint8_t(files.defaultDrive - 'A' + 1);
}

void CloseDosFiles() {
  for (uint16_t h = FirstHandle; h < FirstHandle + HandleCount; ++h)
    if (dos::OpenOf(h)) close(files.opens[dos::SlotOf(h)].fd);
  dos::ClearHandles();
  for (HostOpen &f : files.opens) f = HostOpen{};
}

bool DriveKnown(uint8_t drive) {
  if (drive >= 1 && drive <= 3) return true;
  if (drive >= 1 && drive <= 26 && FolderOf(char('A' + drive - 1))) return true;
  if (drive == uint8_t(files.programDrive - 'A' + 1)) return true;
  return std::find(files.remoteDrives.begin(), files.remoteDrives.end(),
                   drive) != files.remoteDrives.end();
}

}  // namespace vpc

namespace dos::store {

// The host file's own length: DOS's end for 42h is the file's as it is.
int64_t Size(uint16_t handle) {
  return vpc::SizeOf(vpc::FileOf(handle).host->fd);
}

void Moved(uint16_t handle, uint32_t pointer) {
  lseek(vpc::FileOf(handle).host->fd, off_t(pointer), SEEK_SET);
}

// Closing a file that was written sets its archive bit, as DOS does.
void Closing(uint16_t handle) {
  vpc::HostOpen &f = *vpc::FileOf(handle).host;
  close(f.fd);
  if (f.written) {
    const std::string &folder = vpc::files.folders[f.folder].drive.folder;
    vpc::StoreAttributes(
        folder, f.key,
        uint8_t(vpc::StoredAttributes(folder, f.key) | attr::Archive));
  }
  f = vpc::HostOpen{};
}

namespace {
vpc::Located found;  // for the service that asked
int openedFd = -1;   // OpenFound's, until Opened
off_t openedLength;
}  // namespace

uint16_t Find(const char *name) {
  found = {};
  uint16_t error = vpc::Locate(name, false, pc::doserr::FileNotFound, found);
  if (!error) error = vpc::NeedsFile(found, pc::doserr::PathNotFound);
  if (!error && !found.host.exists) error = pc::doserr::FileNotFound;
  return error;
}

uint8_t FoundAttributes() {
  return vpc::AttributesOf(found);
}

uint16_t SetFoundAttributes(uint8_t attributes) {
  if (found.folder->drive.readOnly || found.host.directory ||
      !vpc::StoreAttributes(found.folder->drive.folder, found.path.Relative(),
                            attributes))
    return pc::doserr::AccessDenied;
  return 0;
}

uint16_t Refuses(uint8_t access) {
  if (found.host.directory || (Writes(access) && found.folder->drive.readOnly))
    return pc::doserr::AccessDenied;
  return 0;
}

bool FoundNumber(uint16_t &file) {
  struct stat st;
  if (stat(found.host.path.c_str(), &st) != 0) return false;
  file = vpc::FileNumber(st);
  return true;
}

uint16_t OpenFound(uint8_t access, uint16_t &file) {
  const int flags = access == ReadAccess    ? O_RDONLY
                    : access == WriteAccess ? O_WRONLY
                                            : O_RDWR;
  openedFd = open(found.host.path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (openedFd < 0) return vpc::HostError(errno);
  struct stat st;
  fstat(openedFd, &st);
  openedLength = st.st_size;
  file = vpc::FileNumber(st);
  return 0;
}

void Opened(uint16_t handle) {
  vpc::Attach(handle, openedFd, found, openedLength);
  openedFd = -1;
}

uint16_t FindPlace(const char *name, bool &exists) {
  found = {};
  uint16_t error = vpc::Locate(name, false, pc::doserr::PathNotFound, found);
  if (!error) error = vpc::NeedsFile(found, pc::doserr::PathNotFound);
  exists = !error && found.host.exists;
  return error;
}

// The space of the file cut goes back to the folder.
uint16_t CreateFound(uint8_t attributes, uint16_t &file) {
  struct stat st;
  const off_t oldSize =
      found.host.exists && stat(found.host.path.c_str(), &st) == 0 ? st.st_size
                                                                   : 0;
  openedFd = open(found.host.path.c_str(),
                  O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (openedFd < 0) return vpc::HostError(errno);
  vpc::Account(*found.folder, -int64_t(oldSize));
  vpc::StoreAttributes(found.folder->drive.folder, found.path.Relative(),
                       attributes);
  fstat(openedFd, &st);
  openedLength = st.st_size;
  file = vpc::FileNumber(st);
  return 0;
}

namespace {
vpc::HostOpen &HostOf(uint16_t handle) {
  return *vpc::FileOf(handle).host;
}
}  // namespace

// Short only at the end of the file as DOS knows it: fewer bytes than its
// length holds there mean the clusters are gone (another program cut the
// host file short), a failed read as a lost cluster would be.
uint16_t Read(uint16_t handle, uint32_t position, void *to, uint16_t count,
              uint16_t &read) {
  const vpc::HostOpen &f = HostOf(handle);
  const uint64_t due =
      position < f.length ? std::min<uint64_t>(count, f.length - position) : 0;
  lseek(f.fd, off_t(position), SEEK_SET);
  const ssize_t n = ::read(f.fd, to, count);
  if (n < 0 || uint64_t(n) < due) return pc::doserr::AccessDenied;
  read = uint16_t(n);
  return 0;
}

// The folder's configured space holds what fits; a host disk that is full
// or failing takes nothing.
uint16_t Write(uint16_t handle, uint32_t position, const void *from,
               uint16_t count, uint16_t &written) {
  vpc::HostOpen &f = HostOf(handle);
  vpc::Folder &folder = vpc::files.folders[f.folder];
  const off_t size = vpc::SizeOf(f.fd), at = off_t(position);
  uint64_t fits = count;
  if (folder.free) {
    const uint64_t room = uint64_t(size) + *folder.free;
    fits = uint64_t(at) >= room ? 0 : std::min<uint64_t>(fits, room - at);
  }
  lseek(f.fd, at, SEEK_SET);
  ssize_t n = fits ? ::write(f.fd, from, fits) : 0;
  if (n < 0) n = 0;
  if (n > 0) f.written = true;
  f.length = std::max(f.length, uint64_t(at) + uint64_t(n));
  vpc::Account(folder, std::max<int64_t>(0, int64_t(at) + n - int64_t(size)));
  written = uint16_t(n);
  return 0;
}

uint16_t SetLength(uint16_t handle, uint32_t length) {
  vpc::HostOpen &f = HostOf(handle);
  const off_t size = vpc::SizeOf(f.fd);
  if (ftruncate(f.fd, off_t(length)) != 0) return pc::doserr::AccessDenied;
  vpc::Account(vpc::files.folders[f.folder], int64_t(length) - int64_t(size));
  f.written = true;
  f.length = length;
  return 0;
}

bool Space(uint8_t drive, uint32_t &freeSectors, uint32_t &totalSectors) {
  const char letter =
      drive == 0 ? vpc::files.defaultDrive : char('A' + drive - 1);
  const vpc::Folder *f = drive <= 26 ? vpc::FolderOf(letter) : nullptr;
  if (!f) return false;
  vpc::SpaceOf(*f, freeSectors, totalSectors);
  return true;
}

// "." and ".." are found below the root; the time and date are the host
// file's.
uint16_t FindEntry(const char *name, uint8_t mask, Entry &entry) {
  vpc::Located l;
  uint16_t error = vpc::Locate(name, true, pc::doserr::FileNotFound, l);
  if (!error) error = vpc::NeedsFile(l, pc::doserr::PathNotFound);
  if (error) return error;
  vpc::DosPath dirPath = l.path;
  dirPath.parts.pop_back();
  vpc::HostEntry dir;
  if (vpc::ResolveHost(l.folder->drive.folder, dirPath, dir) || !dir.directory)
    return pc::doserr::PathNotFound;
  const std::vector<vpc::DirEntry> entries =
      vpc::SearchEntries(dir, dirPath.parts.empty());
  for (uint16_t i = 0; i < entries.size(); ++i) {
    const vpc::DirEntry &e = entries[i];
    if (!vpc::WildcardMatch(l.path.parts.back(), e.dosName)) continue;
    uint8_t attributes = attr::Directory;
    if (!e.directory) {
      vpc::DosPath entryPath = dirPath;
      entryPath.parts.push_back(e.dosName);
      const vpc::Located found{entryPath, l.folder,
                               vpc::HostEntry{e.path, true, false}};
      attributes = vpc::AttributesOf(found);
    }
    if (!MaskAdmits(mask, attributes)) continue;
    entry.drive = uint8_t(l.path.drive - 'A' + 1);
    Form(l.path.parts.back().c_str(), entry.pattern);
    entry.index = i;
    entry.attributes = attributes;
    struct stat st {};
    stat(e.path.c_str(), &st);
    vpc::PackTime(st.st_mtime, entry.time, entry.date);
    entry.size = e.directory ? 0 : uint32_t(st.st_size);
    std::memcpy(entry.name, e.dosName.c_str(),
                std::min<size_t>(ComponentBytes - 1, e.dosName.size()));
    return 0;
  }
  return pc::doserr::NoMoreFiles;
}

// The full name is built from the name alone, as DOS does: no file of that
// name need exist, but its drive must.
uint16_t FullName(const char *name, char full[FullNameBytes]) {
  vpc::DosPath path;
  if (uint16_t e = vpc::ParseDosName(name, vpc::files.defaultDrive, true,
                                     pc::doserr::FileNotFound, path))
    return e;
  if (!vpc::DriveKnown(uint8_t(path.drive - 'A' + 1)))
    return pc::doserr::PathNotFound;
  const std::string text = path.Full();
  static_assert(dos::MaxNameLength < FullNameBytes);
  if (text.size() > dos::MaxNameLength) return pc::doserr::PathNotFound;
  std::memcpy(full, text.c_str(), text.size() + 1);
  return 0;
}

}  // namespace dos::store
