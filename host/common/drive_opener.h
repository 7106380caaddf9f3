// Opening a front end's drives (drvclone's hard drives, flpimage's
// floppies) over image files and block devices: the checks both make, in
// one order, with each program's own rule for what a drive may be.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/errors.h"
#include "host/common/medium.h"
#include "store/backing_store.h"

namespace host {

// What a program refuses of a path that does not exist, in the order
// asked: a suffix that is none of its drive arguments', a read-only drive
// (never created), no size given to create the image with.
struct NewMediumRule {
  bool (*isSuffix)(std::string_view part);
  std::string (*unknownSuffix)(const std::string &path,
                               const std::string &suffix);
  std::string (*readOnlyMissing)(const std::string &path);
  std::string (*needsSize)(const std::string &path);
};

// Identifies path into id, unless a running flpimage holds it: an
// existing medium, or a new image of newBytes (0: no size given) that rule
// lets this run create. The refusal or empty.
std::string IdentifyMedium(const std::string &path, bool readOnly,
                           uint64_t newBytes, const NewMediumRule &rule,
                           MediumIdentity &id);

// Creates the image of bytes at path: the refusal, or empty with opened
// holding it. opened.created tells, even after a refusal, whether a file
// was made that must be removed again.
std::string CreateMedium(const std::string &path, uint64_t bytes,
                         store::OpenedStore &opened);

// One program's rule for its drives (Drive: drvclone's HostDrive or
// flpimage's HostFloppy; a drive with an empty path has no medium).
template <class Drive>
struct DriveRule {
  NewMediumRule newMedium;
  // The size of the image to create for the drive; 0 when none is given.
  std::function<uint64_t(const Drive &)> newBytes;
  // Takes what the opened medium is to the drive (its geometry, its type):
  // the refusal or empty.
  std::function<std::string(Drive &)> takeMedium;
  // The refusal of drive as one of drives (those identified before it, or
  // all of them once opened, itself among them), or empty.
  std::function<std::string(const Drive &, const std::vector<Drive> &)>
      overlaps;
};

namespace opener {

// Every check before anything is opened: each path, then the drive
// against those before it, then a dangling link that names no new image
// of this run.
template <class Drive>
std::string IdentifyAll(std::vector<Drive> &drives,
                        const DriveRule<Drive> &rule) {
  std::vector<Drive> wanted;
  wanted.swap(drives);
  for (Drive &d : wanted) {
    const auto &a = d.argument;
    if (!a.path.empty()) {
      std::string error = IdentifyMedium(a.path, a.readOnly, rule.newBytes(d),
                                         rule.newMedium, d.identity);
      if (error.empty()) error = rule.overlaps(d, drives);
      if (!error.empty()) return error;
    }
    drives.push_back(d);
  }
  for (const Drive &d : drives)
    if (!d.argument.path.empty() && !d.identity.exists &&
        IsLink(d.argument.path))
      return message::LinkToNothing(d.argument.path);
  return {};
}

template <class Drive>
std::string OpenExisting(Drive &drive, const DriveRule<Drive> &rule) {
  store::OpenedStore opened;
  const std::string refused = OpenExistingMedium(
      drive.argument.path, drive.argument.readOnly, drive.identity, opened);
  if (!refused.empty()) return refused;
  TakeOpened(drive, opened);
  return rule.takeMedium(drive);
}

template <class Drive>
std::string Create(Drive &drive, const DriveRule<Drive> &rule) {
  store::OpenedStore opened;
  const std::string refused =
      CreateMedium(drive.argument.path, rule.newBytes(drive), opened);
  drive.created = opened.created;  // removed again on a failure
  if (!refused.empty()) return refused;
  TakeOpened(drive, opened);
  return rule.takeMedium(drive);
}

// Opens the existing media first, then creates the new ones; then compares
// what was really opened, which a link or another program may have changed.
template <class Drive>
std::string OpenAll(std::vector<Drive> &drives, const DriveRule<Drive> &rule) {
  for (Drive &d : drives) {
    if (d.argument.path.empty() || !d.identity.exists) continue;
    const std::string error = OpenExisting(d, rule);
    if (!error.empty()) return error;
  }
  for (Drive &d : drives) {
    if (d.argument.path.empty() || d.identity.exists) continue;
    const std::string error = Create(d, rule);
    if (!error.empty()) return error;
  }
  for (const Drive &d : drives) {
    if (d.argument.path.empty()) continue;
    const std::string error = rule.overlaps(d, drives);
    if (!error.empty()) return error;
  }
  return {};
}

}  // namespace opener

// Opens drives (each with its number and argument) by rule, after checking
// them all: on an error (returned, empty on success) nothing has been
// created or written, and drives is empty.
template <class Drive>
std::string OpenDriveMedia(std::vector<Drive> &drives,
                           const DriveRule<Drive> &rule) {
  std::string error = opener::IdentifyAll(drives, rule);
  if (error.empty()) error = opener::OpenAll(drives, rule);
  if (!error.empty()) RemoveCreated(drives);
  return error;
}

// The identities of the drives' opened media: what an output file must not
// be.
template <class Drive>
std::vector<MediumIdentity> OpenedMedia(const std::vector<Drive> &drives) {
  std::vector<MediumIdentity> media;
  for (const Drive &d : drives)
    if (d.store) media.push_back(d.identity);
  return media;
}

}  // namespace host
