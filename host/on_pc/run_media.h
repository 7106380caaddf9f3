// What tools/on-pc checks and holds of the user's files before the PC
// starts: the drives are image files, locked as the Linux programs lock
// theirs, and no drive or output is a file of the folder the program
// writes.
#pragma once

#include <string>

namespace onpc {

// The refusal of a drive's path that is no image file (a folder, a device,
// a FIFO), naming what it is; empty for a regular file.
std::string NotAnImageFile(const std::string &option, const std::string &path);

// Locks an image for the run as the Linux programs do (flock: exclusive
// when written, shared when read-only; held until on-pc ends), so that
// either side refuses the other; the refusal or empty.
std::string LockImage(const std::string &path, bool readOnly);

// Whether path (existing or to be made, through links and hard links) is a
// file of folder that the program or on-pc writes: the image file, ZO.INI
// (in any letter case) or the attributes file.
bool IsWrittenFolderFile(const std::string &path, const std::string &folder);

// Whether path and other are one existing file (through links too).
bool SameExistingFile(const std::string &path, const std::string &other);

}  // namespace onpc
