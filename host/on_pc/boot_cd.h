// The boot CD of a run on a PC: our DOS as its El Torito boot image, the
// run block, the program and the folder's files (pcdos/run_block.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pcdos/run_block.h"

namespace onpc {

// The PC's memory; the folder's files are held in it (pcdos::StoreBase).
constexpr int PcMemoryMiB = 32;
constexpr uint64_t StoreBytes =
    (uint64_t(PcMemoryMiB) << 20) - pcdos::StoreBase;

struct FolderFile {
  std::string dosName;  // upper case 8.3
  std::string hostPath;
  uint8_t attributes = 0x20;
};

struct BootCd {
  pcdos::RunBlock run{};
  std::vector<uint8_t> dos, program;
  std::vector<std::vector<uint8_t>> fileBytes;  // run.files in order
};

// The files of folder DOS can see (valid 8.3 names, plain files), with their
// stored attributes, leaving out those that are one of leaveOut (the drive
// images, on-pc's outputs); an error message naming them when there are
// more than the DOS takes or they do not fit in its store.
std::string ReadFolder(const std::string &folder,
                       const std::vector<std::string> &leaveOut,
                       std::vector<FolderFile> &files);

// The boot record's system identifier, as El Torito fixes it (23 bytes,
// upper case ASCII: "EL TORITO S" and the rest of that word).
inline constexpr char ElToritoIdentifier[] =
    "\x45\x4C\x20\x54\x4F\x52\x49\x54\x4F\x20\x53\x50\x45\x43\x49\x46"
    "\x49\x43\x41\x54\x49\x4F\x4E";
static_assert(sizeof ElToritoIdentifier - 1 == 23);

// The CD image's bytes.
std::vector<uint8_t> CdImage(BootCd &cd);

}  // namespace onpc
