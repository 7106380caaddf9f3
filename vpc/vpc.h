// The virtual PC as a whole: booting a machine from its configuration and
// looking at the current one. The program reaches it only through
// disk/machine/machine.h; tests and the front end use this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/machine/program_main.h"
#include "store/store_error.h"
#include "vpc/config.h"
#include "vpc/traffic.h"

namespace vpc {

// Builds the current machine from config, replacing any earlier one.
// Returns an error message (a bad key script, a drive twice, a medium that
// cannot be sized) or empty.
std::string Boot(const Config &config);
// A drive whose store failed to flush, and how; the front end puts it in
// words, with the store's path.
struct FlushFailure {
  uint8_t drive = 0;
  store::StoreError error;
};
// Ends a tone still sounding and flushes every drive's store; the machine
// stays, to be looked at. Returns the flushes that failed, in drive order.
std::vector<FlushFailure> Settle();
// Settles and drops the machine.
std::vector<FlushFailure> Shutdown();
bool Booted();

// The current machine's recorded traffic; inline, for the dozen calls of
// the seam that look at it per sector.
extern Traffic traffic;
inline Traffic &CurrentTraffic() {
  return traffic;
}
// The 1 MiB real-mode address space.
uint8_t *AddressSpace();
constexpr uint32_t AddressSpaceSize = 0x100000;

// The current medium of a drive (null when there is no such drive).
store::BackingStore *DriveStore(uint8_t number);
// Writes every drive's store to its medium; the flushes that failed.
std::vector<FlushFailure> FlushDrives();

// A set of user glyphs loaded with 10h 1100h.
struct GlyphLoad {
  uint16_t count = 0;
  uint16_t firstCode = 0;
  uint8_t bytesPerGlyph = 0;
  uint8_t block = 0;
  std::vector<uint8_t> patterns;  // count * bytesPerGlyph bytes
};
const std::vector<GlyphLoad> &LoadedGlyphs();

// Machine state that lives outside the address space.
struct MachineState {
  bool breakChecking = false;
  int mouseCursorLevel = -1;  // 0 shown; the driver starts hidden at -1
  uint16_t mouseEventMask = 0;
  bool mouseHandlerInstalled = false;
  uint64_t clockMs = 0;  // virtual milliseconds since boot
  bool speakerOn = false;
};
MachineState CurrentState();

// The pass the program last told of (machine::NotePass); all zero when it
// has told of none since the boot.
const machine::PassNote &NotedPass();

// Delivers Ctrl-Break now, as the keyboard interrupt would (interrupt 1Bh).
void PressCtrlBreak();
// Delivers a left button press to the mouse event handler now.
void ClickMouse();

}  // namespace vpc
