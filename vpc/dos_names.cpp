// DOS names and the jail of a mapped folder.
#include "vpc/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "dos/names.h"

namespace vpc {

namespace {

bool Separator(char c) {
  return c == '\\' || c == '/';
}

bool PlainEntry(const std::string &path, bool &directory) {
  struct stat st;
  // lstat reports a symbolic link itself, not its target, so a link is neither a directory nor a
  // regular file here and stays hidden.
  if (lstat(path.c_str(), &st) != 0) return false;
  directory = S_ISDIR(st.st_mode);
  return directory || S_ISREG(st.st_mode);
}

// The host entry of directory whose DOS name is component: the one spelled
// exactly so first, else the first in host order.
bool FindEntry(const std::string &directory, const std::string &component,
               DirEntry &found) {
  bool any = false;
  for (const DirEntry &e : ListDosEntries(directory)) {
    if (e.dosName != component) continue;
    // Host names may differ by case alone: "readme" and "README" both give README. With the DOS
    // names equal, the tail of the path shows whether the host spells it the same way, and such an
    // entry ends the search.
    const bool exact = e.path.size() >= component.size() &&
                       e.path.compare(e.path.size() - component.size(),
                                      component.size(), component) == 0;
    if (!any || exact) found = e;
    any = true;
    if (exact) break;
  }
  return any;
}

// Reads the name with its bound; false when it does not end in time.
bool BoundedName(const char *name, std::string &out) {
  for (size_t i = 0; i <= dos::MaxNameLength; ++i) {
    if (name[i] == 0) {
      out.assign(name, i);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string DosPath::Full() const {
  return std::string(1, drive) + ":\\" + Relative();
}

std::string DosPath::Relative() const {
  std::string out;
  for (const std::string &p : parts) out += (out.empty() ? "" : "\\") + p;
  return out;
}

std::string DosComponent(const std::string &text, bool wildcards) {
  char out[dos::ComponentBytes];
  if (text.size() > 0xFFFF ||
      !dos::Component(text.data(), uint16_t(text.size()), wildcards, out))
    return {};
  return out;
}

bool IsDeviceName(const std::string &component) {
  return dos::IsDeviceName(component.c_str());
}

bool WildcardMatch(const std::string &pattern, const std::string &name) {
  char p[dos::FormLength], n[dos::FormLength];
  dos::Form(pattern.c_str(), p);
  dos::Form(name.c_str(), n);
  return dos::Matches(p, n);
}

uint16_t ParseDosName(const char *name, char defaultDrive, bool wildcards,
                      uint16_t badName, DosPath &out) {
  std::string text;
  if (!BoundedName(name, text)) return pc::doserr::PathNotFound;
  out = DosPath{};
  out.drive = defaultDrive;
  size_t at = 0;
  if (text.size() >= 2 && text[1] == ':') {
    out.drive = dos::Upper(text[0]);
    if (out.drive < 'A' || out.drive > 'Z') return pc::doserr::PathNotFound;
    at = 2;
  }
  if (at < text.size() && Separator(text[at])) ++at;  // from the root
  out.namesDirectory = true;
  if (at == text.size()) return 0;  // the root itself
  std::vector<std::string> raw;
  std::string part;
  for (; at <= text.size(); ++at) {
    if (at == text.size() || Separator(text[at])) {
      raw.push_back(part);
      part.clear();
    } else {
      part += text[at];
    }
  }
  out.namesDirectory = raw.back() == "." || raw.back() == "..";
  for (size_t i = 0; i < raw.size(); ++i) {
    const bool last = i + 1 == raw.size();
    const uint16_t bad = last ? badName : pc::doserr::PathNotFound;
    if (raw[i] == ".") continue;
    if (raw[i] == "..") {
      if (out.parts.empty()) return pc::doserr::PathNotFound;  // above the root
      out.parts.pop_back();
      continue;
    }
    const std::string c = DosComponent(raw[i], wildcards && last);
    if (c.empty()) return raw[i].empty() ? pc::doserr::PathNotFound : bad;
    if (IsDeviceName(c)) return last ? pc::doserr::AccessDenied : bad;
    out.parts.push_back(c);
  }
  return 0;
}

std::vector<DirEntry> ListDosEntries(const std::string &directory) {
  std::vector<DirEntry> entries;
  DIR *dir = opendir(directory.c_str());
  if (!dir) return entries;
  while (const dirent *d = readdir(dir)) {
    const std::string host = d->d_name;
    if (host == "." || host == "..") continue;
    const std::string dosName = DosComponent(host, false);
    if (dosName.empty() || IsDeviceName(dosName)) continue;
    DirEntry e{dosName, directory + "/" + host, false};
    if (PlainEntry(e.path, e.directory)) entries.push_back(e);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry &a, const DirEntry &b) {
              // readdir promises no order. The path breaks ties between host names that share a
              // DOS name, so FindEntry picks the same one each time.
              return a.dosName < b.dosName ||
                     (a.dosName == b.dosName && a.path < b.path);
            });
  return entries;
}

uint16_t ResolveHost(const std::string &folder, const DosPath &path,
                     HostEntry &out) {
  out = HostEntry{folder, true, true};
  for (size_t i = 0; i < path.parts.size(); ++i) {
    const bool last = i + 1 == path.parts.size();
    DirEntry e;
    if (!FindEntry(out.path, path.parts[i], e)) {
      if (!last) return pc::doserr::PathNotFound;
      out = HostEntry{out.path + "/" + path.parts[i], false, false};
      return 0;
    }
    if (!last && !e.directory) return pc::doserr::PathNotFound;
    out = HostEntry{e.path, true, e.directory};
  }
  return 0;
}

}  // namespace vpc
