// The store's errors as values: what failed, the error number where the
// system gave one, and the bytes concerned. The words for the operator are
// the front end's (host/common/errors.cpp), which adds the store's path.
#pragma once

#include <cstdint>

namespace store {

struct StoreError {
  // What failed, and which of the fields below it sets.
  enum What : uint8_t {
    None,        // success
    OutOfRange,  // count bytes at offset lie outside the store of size bytes
    // Read
    ReadFailed,   // at offset: errorNumber
    MediumEnded,  // at offset: the medium now ends before it
    // Write
    ReadOnly,     // the store was opened read-only
    PartSector,   // count bytes at offset are not whole sectors of a device
    NoRoom,       // for count bytes at offset: errorNumber (ENOSPC, EFBIG)
    CutShort,     // the image now ends at size bytes, before the write's end
    WriteFailed,  // count bytes at offset: errorNumber
    StatFailed,   // looking at the file before reserving room: errorNumber
    // Flush
    SyncFailed,  // fsync, or a background sync: errorNumber
    // Open
    OpenFailed,  // the system refused it: errorNumber
    NotADrive,   // neither a regular file nor a block device
    Locked,      // another program holds the file's lock
    SectorSize,  // a device's logical sectors are size bytes
    Empty,       // a file of no bytes
    // What another program did to the medium (LostSectors::changed)
    CutByAnother,  // cut it short to size bytes
    HolesMade,     // made holes where this run wrote
  };

  What what = None;
  int errorNumber = 0;  // errno, where the system gave one
  uint64_t offset = 0, count = 0, size = 0;

  // True when something failed.
  explicit operator bool() const { return what != None; }
  bool operator==(const StoreError &) const = default;
};

}  // namespace store
