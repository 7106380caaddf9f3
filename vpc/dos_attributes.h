// The DOS attributes of the files of a mapped folder. A Linux file has
// none, so they are kept beside the data, in the folder's own file
// ".dosattr" (a name no DOS name can reach): one line per file whose
// attributes are not the plain archive bit, "HH SUB\NAME.EXT" (hex, then
// the DOS name below the root). The file is read at every query and
// rewritten at every change, so the attributes outlive the run and a test
// or a user can read them.
#pragma once

#include <cstdint>
#include <string>

#include "dos/layout.h"

namespace vpc {

namespace dosattr = dos::attr;

constexpr const char *AttributeFileName = ".dosattr";
// Where a new table is written before it is renamed over the old.
constexpr const char *AttributeScratchFileName = ".dosattr.new";

// The stored attributes of key (DosPath::Relative) in folder; a file with
// no line has the archive bit alone.
uint8_t StoredAttributes(const std::string &folder, const std::string &key);
// Stores attributes (Settable bits) for key; false when the store cannot be
// written.
bool StoreAttributes(const std::string &folder, const std::string &key,
                     uint8_t attributes);

// The first failure of this process to read or save a folder's store
// ("PATH: why"; a store that is not a regular file is never opened), or
// empty: the front end reports it with its flush.
const std::string &AttributeStoreFailure();

}  // namespace vpc
