// The program's open files, for both DOSes: handles from FirstHandle on,
// each naming a file by the number its store gives it, with the access and
// sharing modes of its open and its pointer. The store keeps the bytes;
// this table keeps what DOS knows of each open.
#pragma once

#include <cstdint>

#include "dos/files.h"

namespace dos {

struct OpenFile {
  bool used = false;
  uint16_t file = 0;  // the store's number of the file
  uint8_t access = ReadAccess, sharing = Compatibility;
  uint32_t pointer = 0;
};

// Forgets every open (at boot).
void ClearHandles();
// The open of handle, or null for a handle that is not open.
OpenFile *OpenOf(uint16_t handle);
// The place of handle's open in the table, for a store's own note of it.
inline uint16_t SlotOf(uint16_t handle) {
  return uint16_t(handle - FirstHandle);
}
// Whether an open of file for access with sharing conflicts with one kept.
bool SharingConflict(uint16_t file, uint8_t access, uint8_t sharing);
// 0 and the new handle (its pointer at the start), or 04h when every
// handle is taken.
uint16_t AddOpen(uint16_t file, uint8_t access, uint8_t sharing,
                 uint16_t &handle);
void RemoveOpen(uint16_t handle);
// Whether a handle is left for one more open.
bool HandleLeft();

}  // namespace dos
