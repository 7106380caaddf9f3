#include "disk/display_setting.h"

#include "console/dos_environment.h"
#include "console/environment.h"
#include "console/hebrew_glyphs.h"
#include "console/upcase.h"
#include "disk/disk_state.h"
#include "disk/drive_is_remote.h"
#include "disk/file_exists.h"
#include "disk/file_io.h"
#include "disk/machine/machine.h"
#include "disk/program_arguments.h"
#include "runtime/runtime.h"

namespace disk {

runtime::BString ProgramDir, ConfigDir, ConfigFilePath;

namespace {

constexpr char ConfigFileName[] = "ZO.INI";
constexpr uint16_t RecordSize = 23;  // the display record at the file's start
constexpr uint8_t LcdByte = 16;
constexpr uint8_t ReadOnlyOpen = 0x00;  // read access, compatibility sharing
constexpr uint16_t NoAttributes = 0x00, ReadOnly = 0x01;
constexpr uint8_t FullNameBytes = 128;  // what DOS's full-name service fills

enum class Switch { None, Off, On };

// The program's path expanded to a full name; as DOS gave it when the
// expansion fails.
void ExpandedProgramPath(runtime::BString &full) {
  runtime::BString path;
  ReadProgramPath(path);
  char expanded[FullNameBytes];
  if (path.length && !machine::DosTruename(path.text, expanded).carry)
    runtime::Assign(full, expanded);
  else
    full = path;
}

// Drive and directory: everything up to the last backslash.
void TakeProgramDir(const runtime::BString &full) {
  ProgramDir = full;
  uint8_t keep = 0;
  for (uint8_t i = 0; i < full.length; ++i)
    if (full.text[i] == '\\') keep = uint8_t(i + 1);
  runtime::Truncate(ProgramDir, keep);
}

// COMSPEC's drive letter, or the program's when COMSPEC is unset or empty.
char ShellLetter(const runtime::BString &programPath) {
  runtime::BString shell;
  console::ReadEnvironmentVariable("COMSPEC", shell);
  shell = console::UpcaseText(shell);
  return shell.length ? shell.text[0] : programPath.text[0];
}

void ChooseConfigDir(char letter, bool remote) {
  if (uint8_t(letter) < uint8_t('C')) {
    runtime::Assign(ConfigDir, "A:\\");
  } else if ((console::RunningUnderNT && FileExists("C:\\*.*") && !remote) ||
             ActivePartitionFound) {
    runtime::Assign(ConfigDir, "C:\\");
  } else {
    ConfigDir = ProgramDir;
  }
  ConfigFilePath = ConfigDir;
  runtime::Append(ConfigFilePath, ConfigFileName);
}

// The record into SectorBuffer, read-only. The bytes the file does not hold
// are zero, not what the buffer held (a sector of the hard drive). False
// when the file could not be opened or read.
bool ReadDisplayRecord() {
  for (uint16_t i = 0; i < RecordSize; ++i) SectorBuffer[i] = 0;
  console::FileOpenMode = ReadOnlyOpen;
  FileHandle file;
  bool read = false;
  if (OpenFile(ConfigFilePath.text, console::FileOpenMode, file)) {
    uint16_t done;
    read = ReadFile(file, SectorBuffer, RecordSize, done);
    CloseFile(file);
  }
  console::FileOpenMode = console::ChosenOpenMode;
  return read;
}

// The last parameter that mentions a switch decides; /LCDOFF is never taken
// for /LCD.
Switch CommandLineSwitch() {
  Switch chosen = Switch::None;
  const uint8_t count = ParameterCount();
  for (uint8_t i = 1; i <= count; ++i) {
    runtime::BString parameter;
    ReadParameter(i, parameter);
    parameter = console::UpcaseText(parameter);
    if (runtime::Contains(parameter, "/LCDOFF"))
      chosen = Switch::Off;
    else if (runtime::Contains(parameter, "/LCD"))
      chosen = Switch::On;
  }
  return chosen;
}

// The record written back over the file's first 23 bytes (a shorter file
// grows with the zero bytes it lacked); the file ends read-only, with no
// other attribute, even when the write failed.
void WriteDisplayRecord(bool on) {
  machine::DosSetAttributes(ConfigFilePath.text, NoAttributes);
  SectorBuffer[LcdByte] = on ? 1 : 0;
  FileHandle file;
  if (OpenFile(ConfigFilePath.text, console::FileOpenMode, file)) {
    uint16_t done;
    WriteFile(file, SectorBuffer, RecordSize, done);
    CloseFile(file);
  }
  machine::DosSetAttributes(ConfigFilePath.text, ReadOnly);
}

void ApplyConfigFile() {
  if (!FileExists(ConfigFilePath.text)) return;
  const bool read = ReadDisplayRecord();
  console::LcdDisplay = SectorBuffer[LcdByte] != 0;
  const Switch chosen = CommandLineSwitch();
  if (chosen == Switch::None) return;
  console::LcdDisplay = chosen == Switch::On;
  // A file that could not be read is not written either: its other bytes
  // belong to the suite's other programs.
  if (read) WriteDisplayRecord(console::LcdDisplay);
}

}  // namespace

void SettleDisplaySetting() {
  runtime::BString full;
  ExpandedProgramPath(full);
  TakeProgramDir(full);
  const char letter = ShellLetter(full);
  const bool remote = DriveIsRemote(letter);
  ChooseConfigDir(letter, remote);
  ApplyConfigFile();
  console::LoadHebrewGlyphs();
}

}  // namespace disk
