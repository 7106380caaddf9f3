// Opening flpimage's floppies and checking its folder: the image files and
// block devices behind drives A: and B:, with the refusals that keep the
// operator's data safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/flpimage_options.h"
#include "vpc/backing_store.h"

namespace host {

struct HostFloppy {
  uint8_t number = 0;  // 00h A:, 01h B:
  FloppyArgument argument;
  const FloppyKind *kind = nullptr;          // the drive's type
  std::shared_ptr<vpc::BackingStore> store;  // null: no floppy in the drive
  bool blockDevice = false;
  bool created = false;  // a blank image made for this run
};

// The image file's name in the folder (DOS names are upper case; the folder
// may hold it in any case).
constexpr const char *kImageFileName = "TAVO-IMG.FIL";

// Opens the drives options gives, after checking them all and the folder
// (--dir) they must not overlap: nothing is created or written when an error
// (returned; empty on success) comes back.
std::string OpenFloppies(const FlpimageOptions &options,
                         std::vector<HostFloppy> &floppies);

// One drive for the status line: "A:img PATH 1.44M ro", "B:dev PATH 1.44M",
// "A:empty 1.44M", the path shortened in the middle to fit width.
std::string FloppyText(const HostFloppy &floppy, size_t width);

}  // namespace host
