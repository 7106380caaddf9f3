// Opening the front end's drives: the image files and block devices behind
// drives 80h and 81h, with the refusals that keep the operator's data safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disk/machine/pc_facts.h"
#include "host/common/drive_argument.h"
#include "host/common/medium.h"
#include "store/backing_store.h"

namespace host {

struct HostDrive {
  uint8_t number = pc::drive::FirstHard;
  DriveArgument argument;
  std::shared_ptr<store::BackingStore> store;
  vpc::Geometry geometry;  // as the firmware reports it
  bool blockDevice = false;
  bool created = false;     // a new sparse image made for this run
  MediumIdentity identity;  // of what was opened
};

// Opens arguments[i] as drive 80h + i (an empty path leaves the drive out).
// Every check comes before anything is created, and a failed creation
// removes what this call created: on an error (returned, empty on
// success) nothing has been written.
std::string OpenDrives(const std::vector<DriveArgument> &arguments,
                       std::vector<HostDrive> &drives);

// Opens the --screen file (empty path: none) for writing at the end, or
// refuses it: a block device, anything but a regular file, one of the
// drives (also through a loop device), a path that cannot be created. A
// refusal also removes the images OpenDrives created. fd is -1 without a
// file.
std::string OpenScreenFile(const std::string &path,
                           std::vector<HostDrive> &drives, int &fd);

// One drive for the operator, compact for the status line:
// "0:img PATH 10.3MB 20/16/63 ro" (img: a file, dev: a block device, new:
// an image this run created, which the line also calls empty; the
// geometry the firmware reports; ro: read-only), within width characters
// where it can: the geometry left out first, then the size, and only then
// the path shortened in the middle.
std::string DriveText(const HostDrive &drive, size_t width);

}  // namespace host
