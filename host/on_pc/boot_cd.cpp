/*
 * Picks the files of a folder that go to the PC and lays out the bootable CD image that carries
 * them. ReadFolder comes first and checks the limits; the caller then fills the run block and
 * fileBytes from its list, in the same order. CdImage assigns the sectors, stores them in the
 * caller's run block, and only then copies that block and the contents into a zeroed image. The
 * volume descriptors and the boot catalog are written last, into sectors 16 to 19.
 */
#include "host/on_pc/boot_cd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "vpc/dos_attributes.h"
#include "vpc/dos_names.h"

namespace onpc {

namespace {

constexpr uint32_t S = pcdos::CdSectorBytes;
// ISO 9660 starts its descriptors at sector 16 and El Torito fixes the boot record at 17; the
// catalog may lie elsewhere, as the boot record points to it.
constexpr uint32_t VolumeDescriptor = 16, BootRecord = 17, Terminator = 18,
                   Catalog = 19;

void Put16(std::vector<uint8_t> &v, size_t at, uint16_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}

void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// ISO 9660 keeps some numbers in both byte orders, so the sector count is written by Put32 and
// again by this: 12345678h becomes 78 56 34 12 there and 12 34 56 78 here.
void Put32Big(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (24 - 8 * i));
}

void Descriptor(std::vector<uint8_t> &cd, uint32_t sector, uint8_t type) {
  const size_t at = size_t(sector) * S;
  cd[at] = type;
  memcpy(&cd[at + 1], "CD001", 5);
  cd[at + 6] = 1;
}

// The primary volume (size only; no file system is needed), the El Torito
// boot record and catalog: one no-emulation entry loading the DOS to
// 0000:7C00.
void Structures(std::vector<uint8_t> &cd, uint32_t sectors, uint32_t dosBytes) {
  Descriptor(cd, VolumeDescriptor, 1);
  Put32(cd, VolumeDescriptor * S + 80, sectors);
  Put32Big(cd, VolumeDescriptor * S + 84, sectors);
  Put16(cd, VolumeDescriptor * S + 120, 1);
  // The low byte of the big-endian copy; its high byte is already zero in the fresh image.
  cd[VolumeDescriptor * S + 123] = 1;
  Put16(cd, VolumeDescriptor * S + 124, 1);
  cd[VolumeDescriptor * S + 127] = 1;
  Put16(cd, VolumeDescriptor * S + 128, S);
  cd[VolumeDescriptor * S + 130] = S >> 8;
  cd[VolumeDescriptor * S + 131] = S & 0xFF;
  Descriptor(cd, BootRecord, 0);
  memcpy(&cd[BootRecord * S + 7], ElToritoIdentifier, 23);
  Put32(cd, BootRecord * S + 0x47, Catalog);
  Descriptor(cd, Terminator, 255);
  const size_t c = Catalog * S;
  cd[c] = 1;  // validation entry, x86
  cd[c + 0x1E] = 0x55;
  cd[c + 0x1F] = 0xAA;
  // The entry's sixteen words must add up to 0 modulo 65536. With the checksum field still zero
  // they give 0001h + AA55h = AA56h, and the negative, 55AAh, completes 10000h. A byte of the
  // entry changed after this would break the sum.
  uint16_t sum = 0;
  for (int i = 0; i < 32; i += 2)
    sum = uint16_t(sum + cd[c + i] + (cd[c + i + 1] << 8));
  Put16(cd, c + 0x1C, uint16_t(-sum));
  cd[c + 32] = 0x88;  // bootable, no emulation, load segment 0 (07C0h)
  // The image's length in the firmware's virtual sectors of 512 bytes.
  Put16(cd, c + 32 + 6,
        uint16_t((dosBytes + pc::SectorBytes - 1) / pc::SectorBytes));
  Put32(cd, c + 32 + 8, pcdos::DosSector);
}

// Room the DOS gives a file in its store: whole 64 KiB granules.
uint64_t RoomOf(uint64_t bytes) {
  // An empty file counts as one byte and so takes a granule too; 65537 bytes take two.
  constexpr uint64_t G = pcdos::StoreGranule;
  return (std::max<uint64_t>(bytes, 1) + G - 1) / G * G;
}

uint32_t SectorsOf(size_t bytes) {
  return uint32_t((bytes + S - 1) / S);
}

void Place(std::vector<uint8_t> &cd, uint32_t sector,
           const std::vector<uint8_t> &bytes) {
  cd.resize(std::max(cd.size(), size_t(sector + SectorsOf(bytes.size())) * S));
  if (!bytes.empty())
    memcpy(&cd[size_t(sector) * S], bytes.data(), bytes.size());
}

}  // namespace

std::string ReadFolder(const std::string &folder,
                       const std::vector<std::string> &leaveOut,
                       std::vector<FolderFile> &files) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "--dir " + folder + " is not a folder";
  uint64_t room = 0;
  std::string names;
  for (const vpc::DirEntry &e : vpc::ListDosEntries(folder)) {
    if (e.directory || stat(e.path.c_str(), &st) != 0) continue;
    bool left = false;
    for (const std::string &path : leaveOut) {
      struct stat other;
      // Compared by device and inode, so a link or another spelling of the path is recognised; a
      // path that does not exist matches nothing.
      left |= stat(path.c_str(), &other) == 0 && other.st_dev == st.st_dev &&
              other.st_ino == st.st_ino;
    }
    if (left) continue;
    FolderFile f;
    f.dosName = e.dosName;
    f.hostPath = e.path;
    f.attributes = vpc::StoredAttributes(folder, e.dosName);
    // A file this user cannot write is shown to the DOS as read-only, whatever its stored
    // attributes say.
    if (access(e.path.c_str(), W_OK) != 0)
      f.attributes |= vpc::dosattr::ReadOnly;
    files.push_back(f);
    room += RoomOf(uint64_t(st.st_size));
    names += (names.empty() ? "" : ", ") + e.dosName + " (" +
             std::to_string(st.st_size) + " bytes)";
  }
  const std::string advice =
      ": give --dir a folder that holds only the files the program needs";
  if (files.size() > pcdos::MaxFiles)
    return "--dir " + folder + " holds " + std::to_string(files.size()) +
           " files (" + names + "); the DOS on the PC takes at most " +
           std::to_string(pcdos::MaxFiles) + advice;
  if (room > StoreBytes)
    return "--dir " + folder + ": its files (" + names + ") take " +
           std::to_string(room) +
           " bytes of the PC's memory; the DOS on the "
           "PC holds at most " +
           std::to_string(StoreBytes) + advice;
  return {};
}

std::vector<uint8_t> CdImage(BootCd &cd) {
  uint32_t next = pcdos::DosSector + SectorsOf(cd.dos.size());
  cd.run.programSector = next;
  cd.run.programSize = uint32_t(cd.program.size());
  next += SectorsOf(cd.program.size());
  for (size_t i = 0; i < cd.fileBytes.size(); ++i) {
    // files[i] and fileBytes[i] belong together by index. A file of 5000 bytes fills 3 sectors and
    // is given 8; an empty one is given none and shares its start with what follows.
    cd.run.files[i].sector = next;
    // The DOS reads whole 16 KiB pieces: a file's last piece stays on the CD.
    next += (SectorsOf(cd.fileBytes[i].size()) + 7) / 8 * 8;
  }
  next += 8;
  std::vector<uint8_t> image(size_t(next) * S, 0);
  std::vector<uint8_t> run(sizeof cd.run);
  // The sectors must be in cd.run by now, since this copy is the one that goes on the CD.
  memcpy(run.data(), &cd.run, sizeof cd.run);
  Place(image, pcdos::RunBlockSector, run);
  Place(image, pcdos::DosSector, cd.dos);
  Place(image, cd.run.programSector, cd.program);
  for (size_t i = 0; i < cd.fileBytes.size(); ++i)
    Place(image, cd.run.files[i].sector, cd.fileBytes[i]);
  // Place can lengthen the image but not shorten it; this fixes the length at the sector count
  // Structures records.
  image.resize(size_t(next) * S);
  Structures(image, next, uint32_t(cd.dos.size()));
  return image;
}

}  // namespace onpc
