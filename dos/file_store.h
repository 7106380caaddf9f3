// The bytes behind the program's files, as each DOS keeps them: the virtual
// PC in a host folder, ours for the PCs in extended memory. The DOS
// services keep the opens (dos/handles.h) and call these for what only the
// store knows or does; handle is always one that is open.
#pragma once

#include <cstdint>

#include "dos/layout.h"
#include "dos/names.h"

namespace dos::store {

int64_t Size(uint16_t handle);  // the file's length now
// Up to count bytes of handle's file from position into to: 0 and the
// bytes read, fewer than count only at the file's end; or 05h when bytes
// the file holds are not there (another program cut it short, a transfer
// failed).
uint16_t Read(uint16_t handle, uint32_t position, void *to, uint16_t count,
              uint16_t &read);
// What fits of count bytes from from at position: 0 and the bytes taken,
// fewer than count when the store is full; or 05h for a transfer that
// failed.
uint16_t Write(uint16_t handle, uint32_t position, const void *from,
               uint16_t count, uint16_t &written);
// The file's end set at length, cut or extended (40h with no bytes): 0, or
// 05h when the store cannot.
uint16_t SetLength(uint16_t handle, uint32_t length);
// The pointer of handle moved (42h): a store that keeps its own follows.
void Moved(uint16_t handle, uint32_t pointer);
// Handle is closing (3Eh): the store's side of the open goes.
void Closing(uint16_t handle);

// The file a name (the caller's text) names, for a service that takes one:
// 0, the file kept as the one found until the next Find; or the DOS error
// of the name or of its lookup.
uint16_t Find(const char *name);
uint8_t FoundAttributes();
// 0, or 05h for a file whose store refuses it (a read-only folder, a
// directory).
uint16_t SetFoundAttributes(uint8_t attributes);
// 0, or 05h for an open for access the store refuses (a directory, a
// write in a read-only folder).
uint16_t Refuses(uint8_t access);
// The number the open files know the file found by, for the sharing check
// before an open; false when the store cannot tell it.
bool FoundNumber(uint16_t &file);
// Opens the file found for access: 0 and its number, or the DOS error.
// The open then becomes handle's (Opened) before the next call.
uint16_t OpenFound(uint8_t access, uint16_t &file);
void Opened(uint16_t handle);

// The place a name gives a file to be created (3Ch): as Find, but a name
// that is no valid 8.3 name answers 03h and a missing file is no error:
// exists tells whether one is there. Refuses, FoundAttributes and
// FoundNumber then answer for it.
uint16_t FindPlace(const char *name, bool &exists);
// Creates the file placed, or cuts the one there to nothing, with
// attributes: 0 and its number, or the DOS error (05h for a directory with
// no room for it). The open then becomes handle's (Opened).
uint16_t CreateFound(uint8_t attributes, uint16_t &file);

// The sectors (pc::SectorBytes) free and in all of drive (as 36h's DL: 0
// the default, 1 A), held below 2^32; false for a drive the store has not.
bool Space(uint8_t drive, uint32_t &freeSectors, uint32_t &totalSectors);

// What find first (4Eh) gives of the first entry that the last component
// of a name (wildcards allowed) matches and the attribute mask admits
// (dos/files.h).
struct Entry {
  uint8_t drive = 0;              // of the name, 1 = A
  char pattern[FormLength] = {};  // the last component's form
  uint16_t index = 0;             // the entry's place in its directory
  uint8_t attributes = 0;
  uint16_t time = 0, date = find::NoDate;  // packed as in FAT
  uint32_t size = 0;
  char name[ComponentBytes] = {};
};
// 0 and the entry; or 03h for a path that names no directory, 12h when no
// entry matches, or the error of the name.
uint16_t FindEntry(const char *name, uint8_t mask, Entry &entry);

// 60h: the full name of name (the caller's text), built from the name
// alone: 0 and the text, zero-terminated in FullNameBytes; or the DOS error
// (03h for a drive there is not).
constexpr uint16_t FullNameBytes = 128;
uint16_t FullName(const char *name, char full[FullNameBytes]);

}  // namespace dos::store
