// DOS file services (interrupt 21h) on host folders mapped as drive
// letters (Config::folders): the disk transfer area, find first, attributes,
// open with access and sharing, create, read, write, seek, close, free space
// and the full-name service. Every name goes through vpc/dos_names.h, so it
// stays inside its folder; errors are the DOS error codes in AX with the
// carry.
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

void Int21_1A(Regs &r, void *dta);           // set the disk transfer area
void Int21_36(Regs &r);                      // free space of drive DL
void Int21_3C(Regs &r, const char *name);    // create (truncate), CX attributes
void Int21_3F(Regs &r, void *buffer);        // read CX bytes from BX
void Int21_40(Regs &r, const void *buffer);  // write CX bytes to BX (0: cut)
void Int21_4E(Regs &r, const char *name);    // find first, CX attribute mask
void Int21_60(Regs &r, const char *name, char *full);  // full name

}  // namespace vpc
