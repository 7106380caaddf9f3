// Producing an image: the floppy read sector by sector into the image file.
#pragma once

namespace floppy {

// The free-space test, the overwrite question, the creation of the image
// file and the reading pass. Returns when the pass is done; every other
// ending stops the program (a declined overwrite with exit code 0; too little
// space, a file that cannot be written, or Esc with exit code 1).
void ProduceImage();

}  // namespace floppy
