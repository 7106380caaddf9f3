// Reconstructing a floppy: the image file written back sector by sector.
#pragma once

namespace floppy {

// Opens the image, warns when its size does not fit the chosen type, and
// writes every sector of that type from it. Returns when the pass is done;
// a missing or unreadable image, a sector the floppy refuses and Esc stop the
// program with exit code 1.
void ReconstructFromImage();

}  // namespace floppy
