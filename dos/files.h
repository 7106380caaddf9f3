// The rules both DOSes' file services keep: the handles a program may have
// open, the access and sharing modes of an open (3Dh AL) and which entries
// a find (4Eh CX) admits.
#pragma once

#include <cstdint>

#include "disk/machine/pc_facts.h"
#include "dos/layout.h"

namespace dos {

// 0-4 are DOS's standard devices; the PSP's 20-entry table holds the rest.
constexpr uint16_t FirstHandle = 5;
constexpr uint16_t HandleCount = psp::HandleCount - FirstHandle;

enum Access : uint8_t { ReadAccess = 0, WriteAccess = 1, ReadWrite = 2 };
enum Sharing : uint8_t {
  Compatibility = 0,
  DenyAll = 1,
  DenyWrite = 2,
  DenyRead = 3,
  DenyNone = 4
};

// 3Dh's AL: bits 0-2 the access, bits 4-6 the sharing mode.
inline uint8_t AccessOf(uint8_t al) {
  return al & 0x07;
}
inline uint8_t SharingOf(uint8_t al) {
  return (al >> 4) & 0x07;
}
// False for a mode DOS does not know (0Ch).
inline bool ValidOpenMode(uint8_t al) {
  return AccessOf(al) <= ReadWrite && SharingOf(al) <= DenyNone;
}

inline bool Reads(uint8_t access) {
  return access != WriteAccess;
}
inline bool Writes(uint8_t access) {
  return access != ReadAccess;
}

// Whether the sharing mode of one open denies the access of another;
// compatibility opens of one program share.
inline bool Denies(uint8_t sharing, uint8_t access) {
  switch (sharing) {
    case DenyAll:
      return true;
    case DenyWrite:
      return Writes(access);
    case DenyRead:
      return Reads(access);
    default:
      return false;
  }
}

// Hidden, system and directory entries are found only when the mask asks
// for them; read-only and archive ones always.
inline bool MaskAdmits(uint8_t mask, uint8_t attributes) {
  constexpr uint8_t special = attr::Hidden | attr::System | attr::Directory;
  return (attributes & special & ~mask) == 0;
}

// 42h: where a move from AL's origin (0 the start, 1 the pointer, 2 the
// end) by CX:DX, signed, puts the pointer. 0, 01h for another origin, or
// 19h for a place before the start or past 4 GiB.
inline uint16_t SeekTarget(uint8_t origin, uint16_t cx, uint16_t dx,
                           int64_t pointer, int64_t size, uint32_t &target) {
  if (origin > 2) return pc::doserr::InvalidFunction;
  const int64_t base = origin == 0 ? 0 : origin == 1 ? pointer : size;
  const int64_t to = base + int32_t(uint32_t(cx) << 16 | dx);
  if (to < 0 || to > int64_t(UINT32_MAX)) return pc::doserr::SeekError;
  target = uint32_t(to);
  return 0;
}

}  // namespace dos
