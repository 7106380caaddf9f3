// Opening flpimage's floppies and checking its folder: the image files and
// block devices behind drives A: and B:, with the refusals that keep the
// operator's data safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/flpimage/options.h"
#include "host/common/medium.h"
#include "store/backing_store.h"
#include "vpc/sector_outcomes.h"

namespace host {

struct HostFloppy {
  uint8_t number = 0;  // 00h A:, 01h B:
  FloppyArgument argument;
  const FloppyKind *kind = nullptr;          // the drive's type
  std::shared_ptr<store::BackingStore> store;  // null: no floppy in the drive
  bool blockDevice = false;
  bool created = false;     // a blank image made for this run
  MediumIdentity identity;  // of what was opened
};

// Opens the drives options gives, after checking them all and the folder
// (--dir) whose image file none may be (also through links, hard links, a
// loop device): nothing is created or written when an error (returned;
// empty on success) comes back. What was opened is compared once more.
std::string OpenFloppies(const FlpimageOptions &options,
                         std::vector<HostFloppy> &floppies);

// Locks the folder and the files of it the program opens that exist
// (flock, held until the process ends; the program's own truncation keeps
// the file), so that a second flpimage cannot write the same image file
// and drvclone takes none of them as a drive or an output file; the
// refusal (one held by another program, or one that backs a loop device)
// or empty.
std::string LockFolder(const std::string &folder);

// Opens the --screen file like drvclone's, also never the folder's image
// file or ZO.INI; a refusal removes the floppies this run created.
std::string OpenFlpimageScreen(const std::string &path,
                               const std::string &folder,
                               std::vector<HostFloppy> &floppies, int &fd);

// The refusal of a --screenshot file that is a floppy, the folder's image
// file or ZO.INI, not a regular file, one that backs a loop device, or
// locked by another program; a
// refusal removes the floppies this run created.
std::string CheckScreenshotFile(const std::string &path,
                                const std::string &folder,
                                std::vector<HostFloppy> &floppies);

// Makes what the program wrote in the folder (the image file, ZO.INI, the
// DOS attributes, their names) durable: the error, also one of the virtual
// PC's saving the attributes, or empty.
std::string SyncFolder(const std::string &folder);

// The note, on Linux, that the switch (/LCD, /LCDOFF) of commandTail does
// nothing, folder having no ZO.INI (in any letter case) for it to change;
// empty when the tail has none or the file is there.
std::string SwitchWithoutSettings(const std::string &commandTail,
                                  const std::string &folder);

// The summary of the sectors of the floppy at path whose last read failed
// (the "x" of the imaging pass), from outcomes by linear sector; empty
// when there were none.
std::string UnreadableSummary(const std::string &path,
                              const std::vector<vpc::Outcome> &outcomes);

// One drive for the status line: "A:img PATH 1.44M ro", "B:dev PATH 1.44M",
// "A:empty 1.44M", the path shortened in the middle to fit width.
std::string FloppyText(const HostFloppy &floppy, size_t width);

}  // namespace host
