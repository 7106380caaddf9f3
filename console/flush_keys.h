// Drops every waiting key and mouse button press (drvclone only).
#pragma once

namespace console {

void FlushKeys();

}  // namespace console
