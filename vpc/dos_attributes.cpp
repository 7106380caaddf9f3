// The attribute store of a mapped folder.
#include "vpc/dos_attributes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace vpc {

namespace {

using Table = std::map<std::string, uint8_t>;

// Shared by all folders and never cleared, so an early problem stays reported even when later
// saves succeed.
std::string failure;  // the first, as AttributeStoreFailure gives it

void NoteFailure(const std::string &path, const std::string &why) {
  if (failure.empty()) failure = path + ": " + why;
}

std::string StorePath(const std::string &folder) {
  return folder + "/" + AttributeFileName;
}

// A FIFO there would hang the open, a folder mislead it: only a regular
// file is read.
bool IsRegularOrMissing(const std::string &path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link is refused too. An error counts as missing,
  // the normal state before the first save.
  if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
  NoteFailure(path, "not a regular file; the DOS attributes are not kept");
  return false;
}

Table Load(const std::string &folder) {
  Table table;
  if (!IsRegularOrMissing(StorePath(folder))) return table;
  std::ifstream in(StorePath(folder));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    unsigned value = 0;
    std::string key;
    // A line such as "21 A B.TXT" reads as 21h; get takes the one separating space and getline the
    // rest, so a key may hold spaces. A line that does not parse is skipped, and a repeated key
    // keeps its last value.
    if (fields >> std::hex >> value && fields.get() == ' ' &&
        std::getline(fields, key))
      table[key] = uint8_t(value & dosattr::Settable);
  }
  return table;
}

// Written to a new file and renamed over the old, so a failed write never
// leaves half a table.
bool Save(const std::string &folder, const Table &table) {
  const std::string path = StorePath(folder),
                    temporary = folder + "/" + AttributeScratchFileName;
  if (!IsRegularOrMissing(path) || !IsRegularOrMissing(temporary)) return false;
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const auto &[key, value] : table) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", value);
      out << hex << ' ' << key << '\n';
    }
    // Forces the buffered lines out so that a full disk shows in the check below; left to the
    // destructor, the error would go unseen and a cut table be renamed into place.
    out.flush();
    if (!out) {
      NoteFailure(temporary, std::strerror(errno));
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  NoteFailure(path, std::strerror(errno));
  std::remove(temporary.c_str());
  return false;
}

}  // namespace

uint8_t StoredAttributes(const std::string &folder, const std::string &key) {
  const Table table = Load(folder);
  const auto it = table.find(key);
  return it == table.end() ? dosattr::Archive : it->second;
}

bool StoreAttributes(const std::string &folder, const std::string &key,
                     uint8_t attributes) {
  Table table = Load(folder);
  attributes &= dosattr::Settable;
  // StoredAttributes answers Archive for a key without an entry, so that value needs none: setting
  // it on an unlisted key writes no file, and on a listed one drops the entry.
  if (table.count(key) == 0 && attributes == dosattr::Archive) return true;
  if (attributes == dosattr::Archive)
    table.erase(key);
  else
    table[key] = attributes;
  return Save(folder, table);
}

const std::string &AttributeStoreFailure() {
  return failure;
}

}  // namespace vpc
