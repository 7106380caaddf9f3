// Which program the disk and console services are compiled for. The build
// defines FLOPPY_VARIANT as 1 for flpimage and 0 for drvclone.
#pragma once

#ifndef FLOPPY_VARIANT
#error "FLOPPY_VARIANT must be defined by the build (0 drvclone, 1 flpimage)"
#endif

namespace variant {
inline constexpr bool Floppy = FLOPPY_VARIANT != 0;
inline constexpr bool HardDrive = !Floppy;
}  // namespace variant
