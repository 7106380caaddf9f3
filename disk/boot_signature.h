// The signature that makes a first sector's partition table valid.
#pragma once

namespace disk {

// SectorBuffer bytes 510 and 511 are 55h and AAh.
bool HasBootSignature();

}  // namespace disk
