// The start of either program: the services in layer order, each of which
// may install its exit handler; the census may stop the program before the
// program's own handler exists.
#pragma once

namespace disk {

// The transfer buffer's place, the runtime, the screen kit, its mouse,
// OpenConsole, then StartupCensus.
void StartServices();

}  // namespace disk
