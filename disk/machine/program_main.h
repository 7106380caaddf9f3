// The program's own entry, called by the start-up code once the program is
// loaded (DOS build) or the virtual PC has booted it (host build). It never
// returns: every program ends through the orderly stop and DOS's exit.
#pragma once

[[noreturn]] void ProgramMain();
