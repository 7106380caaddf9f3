// What a drive or file really is, for the refusals both front ends make
// before anything is written: the same medium under two names (links, hard
// links, a loop device over a file, a partition of a disk), a file that
// backs a loop device, an output file that would overwrite a drive.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/backing_store.h"

namespace host {

// A file by device and inode; a block device by device number and by what
// finally backs it, through loop devices stacked over one another: a file,
// or a block device that is no loop device, with its whole disk.
struct MediumIdentity {
  bool exists = false;
  bool block = false;
  uint64_t dev = 0, ino = 0, rdev = 0;
  std::string canonical;  // resolved path (of the parent for a new file)
  uint64_t base = 0;      // the device number of the block device under it
  std::string node;       // sysfs node of that block device
  std::string disk;       // sysfs node of its whole disk
  bool backed = false;    // loop devices (or partitions of one) ...
  uint64_t backingDev = 0, backingIno = 0;  // ... over this file
};

// Identifies the existing path: refused when it is neither a regular file
// nor a block device, or a file behind a loop device. missing is set (and
// nothing returned) when it does not exist; another failure is refused.
std::string IdentifyExisting(const std::string &path, MediumIdentity &id,
                             bool &missing);

// Where a new file at path would be: the resolved parent with the name,
// and for a dangling link the file it names. Empty when the parent cannot
// be resolved.
std::string NewFileName(const std::string &path);

bool IsLink(const std::string &path);

// The identity of what store::OpenImage opened at path, from its descriptor.
MediumIdentity OpenedIdentity(const store::OpenedStore &opened,
                              const std::string &path);

// The refusal of a path store::OpenImage could not open.
std::string OpenFailure(const std::string &path,
                        const store::OpenedStore &opened);

// The file dev/ino is medium b, or the file behind it.
bool SameFile(uint64_t dev, uint64_t ino, const MediumIdentity &b);
// a and b overlap: the same file or device, a file and a loop device over
// it, two loop devices over one file, a disk and one of its partitions, or
// two new files of one name.
bool SameMedium(const MediumIdentity &a, const MediumIdentity &b);

// The loop device a file backs ("/dev/loop3"), or empty.
std::string LoopOver(uint64_t dev, uint64_t ino);

// The refusal of a file (output or folder file, named label in it) that
// backs a loop device, which writing it would change under the device and
// whatever has it mounted; empty when path backs none or does not exist.
// The check --screen's file gets, for every file the front ends write.
std::string CheckNotLoopBacking(const std::string &label,
                                const std::string &path);

// The files flpimage opens in its folder (--dir), in any letter case: its
// image file and the suite's configuration file, whose display setting the
// program may write; and the virtual PC's store of the DOS attributes
// (.dosattr, written through .dosattr.new).
constexpr const char *ImageFileName = "TAVO-IMG.FIL";
constexpr const char *SettingsFileName = "ZO.INI";
bool IsFolderFileName(const std::string &name);

// A running flpimage holds its folder and the folder's files locked (flock,
// as the drives are). Refusals (naming label) or empty: a path named as a
// folder file in a folder a running flpimage holds, even before the
// program creates that file; an existing file another program holds
// locked (once this process's own media have been told apart).
std::string CheckNotInHeldFolder(const std::string &label,
                                 const std::string &path);
std::string CheckNotLocked(const std::string &label, const std::string &path);

// A medium to be written must open for writing: the refusal saying why
// not (naming :ro where that is the fix), or empty.
std::string CheckWritable(const std::string &path);

// Opens an existing medium identified as id: a block device must not be in
// use, a medium to be written must open for writing. The refusal, or empty
// with opened holding the store.
std::string OpenExistingMedium(const std::string &path, bool readOnly,
                               const MediumIdentity &id,
                               store::OpenedStore &opened);

// Opens the --screen file (empty path: none, fd -1) for writing at the end,
// or refuses it: a block device, anything but a regular file, one of media
// (also through a loop device), a file a running flpimage holds or another
// program has locked, a path that cannot be created. A refused file this
// call created is removed again.
std::string OpenScreenOver(const std::string &path,
                           const std::vector<MediumIdentity> &media, int &fd);

// What was opened, from the opened descriptor rather than the name, taken
// into a drive (drvclone's or flpimage's).
template <class Drive>
void TakeOpened(Drive &drive, const store::OpenedStore &opened) {
  drive.store = opened.store;
  drive.created = opened.created;
  drive.blockDevice = opened.blockDevice;
  drive.identity = OpenedIdentity(opened, drive.argument.path);
}

// Drops the stores of drives and removes the images they created: after a
// refusal, nothing is left written.
template <class Drive>
void RemoveCreated(std::vector<Drive> &drives) {
  for (Drive &d : drives) {
    d.store.reset();
    if (d.created) unlink(d.argument.path.c_str());
  }
  drives.clear();
}

}  // namespace host
