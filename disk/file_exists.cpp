#include "disk/file_exists.h"

#include "disk/machine/machine.h"

namespace disk {

namespace {

constexpr uint16_t AnyAttribute = 0x3F;

// The search result of its own: DOS's default transfer area is the command
// tail in the PSP, which the census still has to read.
uint8_t SearchArea[43];

}  // namespace

bool FileExists(const char *name) {
  if (name[0] == 0) return false;
  machine::DosSetDta(SearchArea);
  return !machine::DosFindFirst(name, AnyAttribute).carry;
}

}  // namespace disk
