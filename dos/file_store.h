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

}  // namespace dos::store
