// DOS names and the jail of a mapped folder.
#include "vpc/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace vpc {

namespace {

constexpr size_t BaseLength = 8, ExtensionLength = 3;

bool Separator(char c) {
  return c == '\\' || c == '/';
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Characters DOS accepts in a name besides letters and digits; bytes of 80h
// and above are code-page letters.
bool NameCharacter(char c, bool wildcards) {
  const auto u = uint8_t(c);
  if (u >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (wildcards && (c == '*' || c == '?')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

bool ValidField(const std::string &field, size_t limit, bool wildcards) {
  if (field.size() > limit) return false;
  for (char c : field)
    if (!NameCharacter(c, wildcards)) return false;
  return true;
}

// One field of a name padded for comparison: * fills the rest with ?.
std::string Padded(const std::string &field, size_t width) {
  std::string out;
  for (char c : field) {
    if (c == '*') break;
    out += c;
  }
  const bool star = field.find('*') != std::string::npos;
  out.resize(width, star ? '?' : ' ');
  return out.substr(0, width);
}

void SplitName(const std::string &name, std::string &base, std::string &ext) {
  const size_t dot = name.find('.');
  base = name.substr(0, dot);
  ext = dot == std::string::npos ? "" : name.substr(dot + 1);
}

bool PlainEntry(const std::string &path, bool &directory) {
  struct stat st;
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
  for (size_t i = 0; i <= MaxDosName; ++i) {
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
  std::string upper;
  for (char c : text) upper += Upper(c);
  std::string base, ext;
  SplitName(upper, base, ext);
  if (base.empty() || ext.find('.') != std::string::npos) return {};
  if (!ValidField(base, BaseLength, wildcards) ||
      !ValidField(ext, ExtensionLength, wildcards))
    return {};
  // "NAME." is NAME.
  return ext.empty() ? base : base + "." + ext;
}

bool IsDeviceName(const std::string &component) {
  std::string base, ext;
  SplitName(component, base, ext);
  static const char *const devices[] = {"CON", "NUL", "AUX", "PRN", "CLOCK$"};
  for (const char *d : devices)
    if (base == d) return true;
  return base.size() == 4 &&
         (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

bool WildcardMatch(const std::string &pattern, const std::string &name) {
  std::string pb, pe, nb, ne;
  SplitName(pattern, pb, pe);
  SplitName(name, nb, ne);
  const std::string p = Padded(pb, BaseLength) + Padded(pe, ExtensionLength);
  const std::string n = Padded(nb, BaseLength) + Padded(ne, ExtensionLength);
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

uint16_t ParseDosName(const char *name, char defaultDrive, bool wildcards,
                      uint16_t badName, DosPath &out) {
  std::string text;
  if (!BoundedName(name, text)) return pc::doserr::PathNotFound;
  out = DosPath{};
  out.drive = defaultDrive;
  size_t at = 0;
  if (text.size() >= 2 && text[1] == ':') {
    out.drive = Upper(text[0]);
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
