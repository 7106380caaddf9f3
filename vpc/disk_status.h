// Status codes of the disk firmware (interrupt 13h), returned in AH with the
// carry flag set for every code but Ok. Which condition gives which code is
// decided in disk_firmware.cpp.
#pragma once

#include <cstdint>

namespace vpc::disk_status {

constexpr uint8_t Ok = 0x00;
// Invalid function or parameter: a count of 0, an unknown function, a
// transfer to a hard drive that does not exist.
constexpr uint8_t BadCommand = 0x01;
// Address mark not found: the medium is unformatted.
constexpr uint8_t AddressMarkNotFound = 0x02;
// Write-protected medium.
constexpr uint8_t WriteProtected = 0x03;
// Sector not found: an address outside the geometry or the medium.
constexpr uint8_t SectorNotFound = 0x04;
// Drive parameter activity failed: 08h on a drive that does not exist.
constexpr uint8_t BadParameters = 0x07;
// DMA boundary: a floppy read, write or verify whose buffer (ES:BX, AL
// sectors) runs across a 64 KiB physical boundary, refused before anything
// moves.
constexpr uint8_t DmaBoundary = 0x09;
// Uncorrectable data error (CRC/ECC): the default for a failing read.
constexpr uint8_t DataError = 0x10;
// Time-out, drive not ready: no floppy in the drive, or a floppy drive that
// does not exist (the controller finds no drive).
constexpr uint8_t Timeout = 0x80;
// Hard drive not ready: a hard drive whose medium is absent.
constexpr uint8_t NotReady = 0xAA;
// Write fault: the default for a failing write.
constexpr uint8_t WriteFault = 0xCC;

}  // namespace vpc::disk_status
