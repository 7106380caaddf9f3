// The attribute store of a mapped folder.
#include "vpc/dos_attributes.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace vpc {

namespace {

using Table = std::map<std::string, uint8_t>;

std::string StorePath(const std::string &folder) {
  return folder + "/" + AttributeFileName;
}

// A store that cannot be opened yields an empty table, a line that does not parse is skipped, and
// the last of duplicate keys wins.
Table Load(const std::string &folder) {
  Table table;
  std::ifstream in(StorePath(folder));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    unsigned value = 0;
    std::string key;
    // Exactly one space is consumed after the hex value, so the rest of the line, further spaces
    // included, is the key.
    if (fields >> std::hex >> value && fields.get() == ' ' &&
        std::getline(fields, key))
      table[key] = uint8_t(value & dosattr::Settable);
  }
  return table;
}

// Written to a new file and renamed over the old, so a failed write never
// leaves half a table.
bool Save(const std::string &folder, const Table &table) {
  const std::string path = StorePath(folder), temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const auto &[key, value] : table) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", value);
      out << hex << ' ' << key << '\n';
    }
    // Flushing brings buffered write errors out before the stream is tested; the block then closes
    // the file ahead of the rename.
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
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
  // A plain file without a line needs no write, so creating ordinary files leaves the store
  // untouched.
  if (table.count(key) == 0 && attributes == dosattr::Archive) return true;
  // Archive alone is expressed by having no line, while 0 differs from it and is kept as "00
  // NAME.EXT".
  if (attributes == dosattr::Archive)
    table.erase(key);
  else
    table[key] = attributes;
  return Save(folder, table);
}

}  // namespace vpc
