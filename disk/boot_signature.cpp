/*
 * Tests whatever sector SectorBuffer currently holds; the caller must have read the first sector
 * beforehand.
 */
#include "disk/boot_signature.h"

#include "disk/disk_state.h"
#include "disk/machine/pc_facts.h"

namespace disk {

bool HasBootSignature() {
  return SectorBuffer[pc::mbr::SignatureOffset] == pc::mbr::Signature0 &&
         SectorBuffer[pc::mbr::SignatureOffset + 1] == pc::mbr::Signature1;
}

}  // namespace disk
