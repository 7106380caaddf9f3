// The program's open files.
#include "dos/handles.h"

namespace dos {

namespace {
// Maps handles 5 to 19 onto a fixed table of 15 slots, a handle being its slot's index plus
// FirstHandle. The used flag alone marks a slot as taken, and new opens get the lowest free one.
OpenFile Opens[HandleCount];
}  // namespace

void ClearHandles() {
  for (OpenFile &o : Opens) o = OpenFile{};
}

OpenFile *OpenOf(uint16_t handle) {
  if (handle < FirstHandle || handle >= FirstHandle + HandleCount)
    return nullptr;
  OpenFile &o = Opens[SlotOf(handle)];
  return o.used ? &o : nullptr;
}

// Tested both ways: a kept open may deny the new access, or the new sharing mode may deny access
// already held. AddOpen does not make this test itself.
bool SharingConflict(uint16_t file, uint8_t access, uint8_t sharing) {
  for (const OpenFile &o : Opens)
    if (o.used && o.file == file &&
        (Denies(o.sharing, access) || Denies(sharing, o.access)))
      return true;
  return false;
}

uint16_t AddOpen(uint16_t file, uint8_t access, uint8_t sharing,
                 uint16_t &handle) {
  for (uint16_t i = 0; i < HandleCount; ++i) {
    if (Opens[i].used) continue;
    Opens[i] = {true, file, access, sharing, 0};
    handle = uint16_t(FirstHandle + i);
    return 0;
  }
  return pc::doserr::TooManyOpenFiles;
}

bool HandleLeft() {
  for (const OpenFile &o : Opens)
    if (!o.used) return true;
  return false;
}

void RemoveOpen(uint16_t handle) {
  if (OpenFile *o = OpenOf(handle)) *o = OpenFile{};
}

}  // namespace dos
