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

}  // namespace dos::store
