#include "floppy/produce_image.h"

#include "console/upcase.h"
#include "disk/disk_state.h"
#include "disk/file_exists.h"
#include "disk/file_io.h"
#include "disk/sector_io.h"
#include "floppy/exit_codes.h"
#include "floppy/imager_state.h"
#include "kit/kit.h"

namespace floppy {

namespace {

constexpr uint8_t DefaultDrive = 0;

// Free sectors are the free bytes over 512 as a signed division, compared
// signed with the sectors the image needs: exactly enough passes.
void RequireFreeSpace() {
  const int32_t freeSectors = disk::FreeBytes(DefaultDrive) / disk::SectorSize;
  if (int32_t(uint32_t(NeededSectors())) <= freeSectors) return;
  kit::WriteLine("Not enough free space for image file on default drive.");
  runtime::Stop(ExitFailed);
}

// Anything but Y keeps the existing file and ends the program at once, the
// final message on the question's line.
void ConfirmOverwrite() {
  if (!disk::FileExists(ImageFileName)) return;
  kit::WriteText("Image file exists, overwrite it? [Y/N] ");
  Imager.key = console::UpcaseKey(kit::ReadKey());
  if (Imager.key != 'Y') runtime::Stop(ExitCompleted);
}

// A file that cannot be created or takes less than a whole block ends the
// run as a failure, the message on a line of its own.
void ImageNotWritten() {
  if (kit::WhereX() != 1) kit::WriteLine();
  kit::WriteLine("The image file could not be written.");
  runtime::Stop(ExitFailed);
}

void CreateImageFile() {
  if (!disk::CreateFile(ImageFileName, Imager.imageFile)) ImageNotWritten();
}

// The buffer goes to the image whether the read worked or not: a failed read
// leaves zeros there, except what the firmware moved before failing.
void ReadOneSector() {
  disk::DiskIO('r', Imager.drive, Imager.head, Imager.cylinder, Imager.sector,
               1);
  uint16_t written = 0;
  if (!disk::WriteFile(Imager.imageFile, disk::SectorBuffer, disk::SectorSize,
                       written) ||
      written != disk::SectorSize) {
    ImageNotWritten();
  }
  PollForEsc();
  kit::WriteChar(disk::DiskOK ? '.' : 'x');
}

}  // namespace

void ProduceImage() {
  RequireFreeSpace();
  ConfirmOverwrite();
  kit::WriteLine();
  CreateImageFile();
  ForEachSector(ReadOneSector);
}

}  // namespace floppy
