#include "floppy/produce_image.h"

#include "console/environment.h"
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
  const int32_t freeSectors = disk::FreeBytes(DefaultDrive) / pc::SectorBytes;
  if (int32_t(uint32_t(NeededSectors())) <= freeSectors) return;
  kit::WriteLine("Not enough free space for image file on default drive.");
  runtime::Stop(ExitFailed);
}

// Anything but Y keeps the existing file and ends the program at once, the
// final message on the question's line. True when there is a file to
// overwrite.
bool ConfirmOverwrite() {
  if (!disk::FileExists(ImageFileName)) return false;
  kit::WriteText("Image file exists, overwrite it? [Y/N] ");
  Imager.key = console::UpcaseKey(kit::ReadKey());
  if (Imager.key != 'Y') runtime::Stop(ExitCompleted);
  return true;
}

// A file that cannot be created or takes less than a whole block ends the
// run as a failure, the message on a line of its own.
void ImageNotWritten() {
  if (kit::WhereX() != 1) kit::WriteLine();
  kit::WriteLine("The image file could not be written.");
  runtime::Stop(ExitFailed);
}

// An existing image is opened, not yet cut: a floppy that gives nothing
// must not cost the image it held.
void TakeImageFile(bool exists) {
  const bool taken = exists
                         ? disk::OpenFile(ImageFileName, console::FileOpenMode,
                                          Imager.imageFile)
                         : disk::CreateFile(ImageFileName, Imager.imageFile);
  if (!taken) ImageNotWritten();
}

void AppendBlock(const uint8_t *block) {
  uint16_t written = 0;
  if (!disk::WriteFile(Imager.imageFile, block, pc::SectorBytes, written) ||
      written != pc::SectorBytes) {
    ImageNotWritten();
  }
}

bool BufferHoldsBytes() {
  for (uint16_t i = 0; i < pc::SectorBytes; ++i)
    if (disk::SectorBuffer[i] != 0) return true;
  return false;
}

// The first block the floppy gave: the file is cut to nothing (a write of
// no bytes at its start) and the held zero blocks go before it.
void BeginImage() {
  static const uint8_t ZeroBlock[pc::SectorBytes] = {};
  uint16_t written = 0;
  if (!disk::WriteFile(Imager.imageFile, ZeroBlock, 0, written))
    ImageNotWritten();
  for (; Imager.blocksHeld > 0; --Imager.blocksHeld) AppendBlock(ZeroBlock);
  Imager.imageBegun = true;
}

// The buffer goes to the image whether the read worked or not: a failed read
// leaves zeros there, except what the firmware moved before failing.
void ReadOneSector() {
  disk::DiskIO('r', Imager.drive, Imager.head, Imager.cylinder, Imager.sector,
               1);
  if (disk::DiskOK) Imager.sectorRead = true;
  if (!Imager.imageBegun && (disk::DiskOK || BufferHoldsBytes())) BeginImage();
  if (Imager.imageBegun)
    AppendBlock(disk::SectorBuffer);
  else
    ++Imager.blocksHeld;
  PollForEsc();
  kit::WriteChar(disk::DiskOK ? '.' : 'x');
}

}  // namespace

void ProduceImage() {
  RequireFreeSpace();
  const bool exists = ConfirmOverwrite();
  kit::WriteLine();
  TakeImageFile(exists);
  ForEachSector(ReadOneSector);
  // Not one sector read: an empty drive or a dead floppy, never a success.
  if (!Imager.sectorRead) runtime::Stop(ExitFailed);
}

}  // namespace floppy
