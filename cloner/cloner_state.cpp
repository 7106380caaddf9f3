/*
 * Holds the pass's settings and bad-sector counts; masking the drive difference with 1 keeps every
 * lookup inside the two-entry table.
 */
#include "cloner/cloner_state.h"

namespace cloner {

bool CopyMode = true;
uint8_t SourceDrive;
uint8_t TargetDrive;
disk::DriveGeometry GeometryTable[2];
uint16_t FirstCylinder = 0;
uint16_t LastCylinder;
uint16_t CylinderOffset = 0;
uint32_t SourceBadCount = 0;
uint32_t TargetBadCount = 0;

disk::DriveGeometry &GeometryOf(uint8_t drive) {
  return GeometryTable[(drive - disk::FirstHardDrive) & 1];
}

}  // namespace cloner
