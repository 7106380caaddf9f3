// DOS file services (interrupt 21h) on host folders mapped as drive
// letters (Config::folders): the file store behind the services both DOSes
// give (dos/file_store.h). Every name goes through vpc/dos_names.h, so it
// stays inside its folder.
#pragma once

#include <cstdint>
#include <string>

#include "vpc/config.h"
#include "vpc/traffic.h"

namespace vpc {

// Returns an error message (a folder that is not a directory, a letter
// mapped twice) or empty.
std::string ResetDosFiles(const Config &config);
// Closes the host files the program left open.
void CloseDosFiles();

// True for a drive DOS has: A to C, the mapped and the remote drives and
// the drive of the program's own path (1 = A).
bool DriveKnown(uint8_t drive);
// The default drive (1 = A).
uint8_t DefaultDriveNumber();

// The file services themselves are the ones both DOSes give alike
// (dos/file_services.h).

}  // namespace vpc
