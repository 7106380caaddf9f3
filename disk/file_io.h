// DOS file operations on plain values: create, open, read, write, length,
// close, and the free space of a drive. Each reports its outcome to the
// caller, which examines it or not; a failure also leaves the DOS error code
// pending for the runtime's I/O-result query. None stops the program.
#pragma once

#include <cstdint>

namespace disk {

// A DOS file handle; ClosedFile stands for no open file.
using FileHandle = uint16_t;
constexpr FileHandle ClosedFile = 0xFFFF;

// Creates name, truncating an existing file to zero length. True on success,
// with handle set; false leaves handle ClosedFile.
bool CreateFile(const char *name, FileHandle &handle);

// Opens an existing file with the DOS access and sharing mode.
bool OpenFile(const char *name, uint8_t mode, FileHandle &handle);

// Reads or writes up to count bytes at the file position; done is the count
// DOS moved (0 when the call failed). True when DOS reported no error: a
// short read at the end of the file is no failure.
bool ReadFile(FileHandle handle, void *buffer, uint16_t count, uint16_t &done);
bool WriteFile(FileHandle handle, const void *buffer, uint16_t count,
               uint16_t &done);

// The file's length in bytes; the file position is left where it was.
bool FileLength(FileHandle handle, uint32_t &length);

bool CloseFile(FileHandle handle);

// Free bytes of drive (0 the default drive, 1 A:), as a signed 32-bit number:
// -1 for an invalid drive, never more than 2 GiB - 1.
int32_t FreeBytes(uint8_t drive);

}  // namespace disk
