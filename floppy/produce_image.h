// Producing an image: the floppy read sector by sector into the image file.
#pragma once

namespace floppy {

// The free-space test, the overwrite question, the creation of the image
// file and the reading pass. Returns when the pass is done and read at least
// one sector; every other ending stops the program (a declined overwrite
// with exit code 0; too little space, a file that cannot be written, Esc, or
// a pass that read nothing with exit code 1). An existing image is replaced
// only once the floppy has given some of its bytes.
void ProduceImage();

}  // namespace floppy
