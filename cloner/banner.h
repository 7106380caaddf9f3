// The banner above the dialog window.
#pragma once

namespace cloner {

// Draws the title rows and leaves the dialog window (columns 4 to 80, rows 7
// to 25) active.
void DrawBanner();

}  // namespace cloner
