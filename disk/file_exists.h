// Whether a directory search finds a name: used by the census and the
// floppy imager.
#pragma once

namespace disk {

// True when a DOS directory search (find first, every attribute: read-only,
// hidden, system, volume label, directory, archive) finds an entry for
// name, which may hold * and ?. An empty name gives false without a search.
bool FileExists(const char *name);

}  // namespace disk
