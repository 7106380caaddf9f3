// DOS file services (interrupt 21h) on host folders mapped as drive
// letters (Config::folders): the file store behind the services both DOSes
// give (dos/file_store.h) and the full-name service. Every name goes through
// vpc/dos_names.h, so it stays inside its folder; errors are the DOS error
// codes in AX with the carry.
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

// The file services both DOSes give alike are in dos/file_services.h; the
// full name stays here, built from the host folders' drive letters.
void Int21_60(Regs &r, const char *name, char *full);

}  // namespace vpc
