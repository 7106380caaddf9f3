// The bytes behind the program's files, as each DOS keeps them: the virtual
// PC in a host folder, ours for the PCs in extended memory. The DOS
// services keep the opens (dos/handles.h) and call these for what only the
// store knows or does; handle is always one that is open.
#pragma once

#include <cstdint>

namespace dos::store {

int64_t Size(uint16_t handle);  // the file's length now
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

}  // namespace dos::store
