// The imager's state: what the dialog chose, where the pass stands, the image
// file, and the four floppy types the dialog offers.
#pragma once

#include <cstdint>

#include "disk/file_io.h"
#include "disk/machine/pc_facts.h"
#include "runtime/runtime.h"

namespace floppy {

// Raw 512-byte sectors, cylinder outermost, head 0 then 1, sector 1 up; no
// header. Always this relative name: the current directory of the default
// drive.
constexpr const char *ImageFileName = "TAVO-IMG.FIL";
constexpr uint16_t Heads = pc::floppy::Types[0].heads;  // every type's

struct FloppyType {
  char key;  // the dialog's answer
  const pc::floppy::Type &medium;
};

constexpr FloppyType FloppyTypes[] = {
    {'1', pc::floppy::Types[0]},  // 360K
    {'2', pc::floppy::Types[1]},  // 720K
    {'3', pc::floppy::Types[2]},  // 1.2M
    {'4', pc::floppy::Types[3]},  // 1.44M
};

// ---- State

struct ImagerState {
  bool reconstruct = false;  // false: produce an image
  uint16_t cylinders = 0;
  uint16_t sectorsPerTrack = 0;
  uint8_t drive = 0;                            // 0 for A, 1 for B
  uint16_t cylinder = 0, head = 0, sector = 1;  // pass position
  char key = 0;                                 // last key of the dialog
  uint8_t savedOpenMode = 0;
  runtime::ExitHandler previousHandler = nullptr;
  disk::FileHandle imageFile = disk::ClosedFile;
  // Producing: the image file is cut and written only once the floppy has
  // given bytes; the all-zero blocks of failed reads before that are held
  // as a count.
  bool imageBegun = false;
  uint16_t blocksHeld = 0;
  bool sectorRead = false;  // some read of the pass succeeded
};

extern ImagerState Imager;

// ---- Operations

// Sectors of the chosen type: cylinders x 2 x sectors per track (at most
// 2880, so 16 bits hold it).
uint16_t NeededSectors();

// Runs body for every sector of the chosen geometry in image order, with the
// pass position in Imager.
template <typename Body>
void ForEachSector(Body body) {
  for (Imager.cylinder = 0; Imager.cylinder < Imager.cylinders;
       ++Imager.cylinder) {
    for (Imager.head = 0; Imager.head < Heads; ++Imager.head) {
      for (Imager.sector = 1; Imager.sector <= Imager.sectorsPerTrack;
           ++Imager.sector) {
        body();
      }
    }
  }
}

// A waiting key is read; Esc stops the program with exit code 1, any other
// key is dropped. One key per sector.
void PollForEsc();

}  // namespace floppy
