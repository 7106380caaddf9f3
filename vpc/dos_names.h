// DOS names on host folders mapped as drive letters. A name is parsed and
// checked as DOS would (drive, backslashes, 8.3 components, upper case)
// before anything of the host is touched, and resolved only inside its
// folder: ".." stops at the drive's root, host entries that are not plain
// files or directories (symbolic links, devices, sockets) and host names
// that are not valid DOS names do not exist for DOS, and device names
// (CON, NUL, AUX, PRN, COMn, LPTn, CLOCK$) never reach a host file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/machine/pc_facts.h"
#include "vpc/config.h"

namespace vpc {

// A DOS name taken apart: the drive and the components below its root, in
// upper case, with "." and ".." already applied.
struct DosPath {
  char drive = 'C';
  std::vector<std::string> parts;
  // The name ends at a directory ("C:\", "SUB\.."), not at a file name.
  bool namesDirectory = false;
  // "C:\SUB\FILE.EXT" ("C:\" for the root).
  std::string Full() const;
  // "SUB\FILE.EXT", the key of the attribute store ("" for the root).
  std::string Relative() const;
};

// Parses name (zero-terminated, read up to dos::MaxNameLength + 1 bytes)
// against the default drive. wildcards allows * and ? in the last component.
// badName is the error for a last component that is not a valid DOS name
// (the services differ: 02h for open, 03h for create). Returns 0 or the
// DOS error code.
uint16_t ParseDosName(const char *name, char defaultDrive, bool wildcards,
                      uint16_t badName, DosPath &out);

// A component as DOS keeps it (upper case), or empty when text is not a
// valid 8.3 name (wildcards: * and ? allowed).
std::string DosComponent(const std::string &text, bool wildcards);

// True for CON, NUL, AUX, PRN, COM1-9, LPT1-9 and CLOCK$, with or without
// an extension.
bool IsDeviceName(const std::string &component);

// True when name (a valid DOS name) matches pattern as DOS compares them:
// both padded to 8 + 3 characters, * filling its field with ?, ? matching
// any character, the padding included ("*" matches names without an
// extension, "*.*" every name).
bool WildcardMatch(const std::string &pattern, const std::string &name);

// A DOS path found on the host.
struct HostEntry {
  std::string path;  // host path; for a missing last component, where a
                     // new file of that name goes
  bool exists = false;
  bool directory = false;
};

// Resolves path on folder: every directory component must exist as a host
// directory; the last component may be missing. Returns 0 or 03h.
uint16_t ResolveHost(const std::string &folder, const DosPath &path,
                     HostEntry &out);

// The host entries of directory (a host path) that DOS sees, by DOS name
// (upper case), sorted.
struct DirEntry {
  std::string dosName;
  std::string path;
  bool directory = false;
};
std::vector<DirEntry> ListDosEntries(const std::string &directory);

}  // namespace vpc
