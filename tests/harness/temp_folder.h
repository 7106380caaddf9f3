// A scratch folder for tests that map host folders as DOS drives: made
// fresh, removed with everything in it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace harness {

// Owns the folder for its lifetime; names passed to the methods are relative to it.
class TempFolder {
 public:
  TempFolder() {
    // A writable array, because mkdtemp replaces the X's in place.
    char name[] = "/tmp/vpc_folder_XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~TempFolder() {
    // Taking an error code keeps remove_all from throwing file system errors out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the same folder a second time, under the other object.
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const {
    return path_ + "/" + name;
  }

  void Write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    // Makes missing folders first, so "a/b.txt" works without a separate step for "a".
    std::filesystem::create_directories(
        std::filesystem::path(*this / name).parent_path());
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              std::streamsize(bytes.size()));
  }
  std::vector<uint8_t> Read(const std::string &name) const {
    // A file that cannot be opened reads as empty; Exists tells the two apart.
    std::ifstream in(*this / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool Exists(const std::string &name) const {
    // Does not follow links, so a dangling link counts as existing.
    return std::filesystem::exists(
        std::filesystem::symlink_status(*this / name));
  }
  // Every entry below the folder, as relative paths, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::recursive_directory_iterator(path_))
      names.push_back(std::filesystem::relative(e.path(), path_).string());
    // The iterator's order is unspecified; sorting makes listings comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

}  // namespace harness
