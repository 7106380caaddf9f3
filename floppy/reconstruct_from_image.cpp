#include "floppy/reconstruct_from_image.h"

#include "console/environment.h"
#include "disk/disk_state.h"
#include "disk/file_exists.h"
#include "disk/file_io.h"
#include "disk/sector_io.h"
#include "floppy/exit_codes.h"
#include "floppy/imager_state.h"
#include "kit/kit.h"

namespace floppy {

namespace {

constexpr uint8_t ReadCompatibility = 0x00;  // read access, compatibility

void RequireImageFile() {
  if (disk::FileExists(ImageFileName)) return;
  kit::WriteLine("No image file found, nothing to reconstruct!");
  runtime::Stop(ExitFailed);
}

// Read-only, so a write-protected image opens too; the exit handler puts the
// open mode back.
void OpenImageFile() {
  console::FileOpenMode = ReadCompatibility;
  disk::OpenFile(ImageFileName, console::FileOpenMode, Imager.imageFile);
}

// Whole blocks only: up to 511 bytes over the size still fit. A warning; the
// pass runs over the chosen geometry all the same.
void CheckImageSize() {
  uint32_t length = 0;
  if (Imager.imageFile == disk::ClosedFile) return;
  if (!disk::FileLength(Imager.imageFile, length)) return;
  const int32_t blocks = int32_t(length) / int32_t(pc::SectorBytes);
  if (uint32_t(blocks) == NeededSectors()) return;
  kit::WriteLine("Image file size does not fit to floppy type.");
}

// Bytes past the end of a short image are written as zeros, never as what
// the buffer held before.
void ReadBlock() {
  for (uint16_t i = 0; i < pc::SectorBytes; ++i) disk::SectorBuffer[i] = 0;
  uint16_t done = 0;
  if (Imager.imageFile == disk::ClosedFile ||
      !disk::ReadFile(Imager.imageFile, disk::SectorBuffer, pc::SectorBytes,
                      done)) {
    runtime::Stop(ExitFailed);
  }
}

void WriteOneSector() {
  ReadBlock();
  disk::DiskIO('w', Imager.drive, Imager.head, Imager.cylinder, Imager.sector,
               1);
  if (!disk::DiskOK) {
    kit::WriteLine(
        "Target floppy has a bad sector or is not properly formatted!");
    runtime::Stop(ExitFailed);
  }
  kit::WriteChar('.');
  PollForEsc();
}

}  // namespace

void ReconstructFromImage() {
  RequireImageFile();
  OpenImageFile();
  CheckImageSize();
  ForEachSector(WriteOneSector);
}

}  // namespace floppy
