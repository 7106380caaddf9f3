// The cloner's state: what the set-up dialog chose and what the pass counts.
#pragma once

#include <cstdint>

#include "disk/disk_state.h"

namespace cloner {

// ---- State

// true: the pass writes each source sector onto the target; false (test
// mode): it reads the target sector and writes nothing.
extern bool CopyMode;
extern uint8_t SourceDrive;  // 80h or 81h
extern uint8_t TargetDrive;  // the other one
// The geometry of drives 80h and 81h (index drive - 80h), as reported.
extern disk::DriveGeometry GeometryTable[2];
extern uint16_t FirstCylinder;   // first source cylinder of the pass
extern uint16_t LastCylinder;    // last source cylinder, inclusive
extern uint16_t CylinderOffset;  // source cylinder - offset = target cylinder
extern uint32_t SourceBadCount;
extern uint32_t TargetBadCount;

// ---- Operations

// The GeometryTable entry of hard drive 80h or 81h.
disk::DriveGeometry &GeometryOf(uint8_t drive);

}  // namespace cloner
