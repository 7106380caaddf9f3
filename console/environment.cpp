#include "console/environment.h"

#include "console/dos_environment.h"
#include "console/upcase.h"
#include "disk/machine/machine.h"
#include "runtime/bstring.h"

namespace console {

constexpr uint8_t CompatibilityOpenMode = 0x02, DenyNoneOpenMode = 0x42;

bool RunningUnderNT = false;
bool WindowsEnhanced = false;
uint8_t FileOpenMode = CompatibilityOpenMode;
uint8_t ChosenOpenMode = CompatibilityOpenMode;

namespace {

constexpr uint16_t WindowsCheck = 0x1600, ShareCheck = 0x1000;
constexpr uint8_t ShareInstalled = 0xFF;

}  // namespace

// Nothing answering leaves AL at the 00h it was called with.
void CheckWindows() {
  WindowsEnhanced = uint8_t(machine::Multiplex(WindowsCheck)) != 0;
}

void CheckWindowsNT() {
  runtime::BString os;
  ReadEnvironmentVariable("OS", os);
  RunningUnderNT = runtime::Contains(UpcaseText(os), "WINDOWS_NT");
}

void CheckShare() {
  if (uint8_t(machine::Multiplex(ShareCheck)) == ShareInstalled)
    FileOpenMode = DenyNoneOpenMode;
}

}  // namespace console
