// One value describing a whole virtual PC: its drives, firmware answers, DOS,
// program, keys, display and clock. Tests build it in code; the front end
// builds it from its options. Every field has the default of a plain AT with
// DOS 6.22 and a VGA.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/machine/pc_facts.h"
#include "store/backing_store.h"

namespace vpc {

// Counts, as the firmware's function 08h reports them.
struct Geometry {
  uint16_t cylinders = 0;
  uint16_t heads = 0;
  uint16_t sectors = 0;  // per track
};

struct Chs {
  uint16_t cylinder = 0;
  uint8_t head = 0;
  uint8_t sector = 1;
};

enum class Media : uint8_t { Present, Absent, WriteProtected, Unformatted };

// A sector that fails. Build with the helpers below.
struct Fault {
  Chs at;
  uint32_t failingAttempts = 0;  // attempts that fail before it works; 0: all
  bool writesOnly = false;       // reads of the sector work
  uint16_t partialBytes = 0;     // bytes transferred before the failure
  uint8_t status = 0;            // AH of the failure; 0: 10h read, CCh write
};

Fault FailsFirst(Chs at, uint32_t attempts);
Fault AlwaysFails(Chs at);
Fault FailsWrites(Chs at);
Fault FailsAfterBytes(Chs at, uint16_t bytes);

// Floppy drive types by their CMOS type, as function 08h reports them in BL.
enum FloppyType : uint8_t {
  Floppy360K = pc::floppy::Types[0].cmos,
  Floppy720K = pc::floppy::Types[1].cmos,
  Floppy1200K = pc::floppy::Types[2].cmos,
  Floppy1440K = pc::floppy::Types[3].cmos,
};

struct DriveConfig {
  uint8_t number =
      pc::drive::FirstHard;  // 00h, 01h floppies; 80h, 81h hard drives
  Geometry geometry;         // what function 08h reports
  uint8_t floppyType = 0;
  // The medium. Null: a zero-filled memory store of the geometry's size.
  // The medium may be smaller or larger than the geometry says.
  std::shared_ptr<store::BackingStore> store;
  Media media = Media::Present;
  std::vector<Fault> faults;
};

// A hard drive with a zeroed memory medium of its geometry.
DriveConfig HardDrive(uint8_t number, uint16_t cylinders, uint16_t heads,
                      uint16_t sectors);
// A floppy drive of type with its standard geometry and a zeroed medium.
DriveConfig FloppyDrive(uint8_t number, FloppyType type);

// A host folder mapped as a DOS drive for the file services: the folder is
// the drive's root and its current directory. Names never reach outside it
// (vpc/dos_names.h); the DOS attributes of its files are kept in it, in the
// file ".dosattr" (vpc/dos_attributes.h), which no DOS name can reach.
struct FolderDrive {
  char letter = 'C';
  std::string folder;
  // What 36h reports as free at boot, lessened by what the program's writes
  // add to the folder and refused beyond it (a full disk); unset: the host
  // file system's free space. Either is cut to what DOS can report.
  std::optional<uint64_t> freeBytes;
  bool readOnly = false;  // nothing can be created, written or changed
};

using DisplayClass = pc::video::DisplayClass;

struct VideoConfig {
  uint8_t mode = 3;  // 3 colour text, 7 monochrome text
  DisplayClass display = DisplayClass::Vga;
  uint8_t rowsMinusOne = 24;
  uint16_t cursorShape = 0x0607;  // start line high; 0B0Ch on monochrome
  uint8_t cursorColumn = 0, cursorRow = 0;  // 0-based
  // Initial text page: character, attribute pairs, row by row; empty: blank
  // cells with attribute 07h.
  std::vector<uint8_t> screen;
};

struct MouseConfig {
  bool present = false;
  uint16_t buttons = 2;
};

struct TimeOfDay {
  uint8_t hours = 8, minutes = 0, seconds = 0, hundredths = 0;
};

enum class ClockMode : uint8_t { Virtual, Host };

// How one device of the primary IDE channel answers.
enum class IdeAnswer : uint8_t {
  Present,     // answers every command (a drive that is not configured
               // answers as Absent)
  Absent,      // nothing on the bus: every port reads FFh while selected
  NeverReady,  // after its first readyCommands commands the status stays at
               // stuckStatus and the command does nothing
};

struct IdeDeviceConfig {
  IdeAnswer answer = IdeAnswer::Present;
  uint32_t readyCommands = 0;    // NeverReady: commands answered before it
  uint8_t stuckStatus = 0x50;    // NeverReady: ready, seek done, no data
  uint32_t readyAfterReads = 0;  // status reads showing busy after a command
  uint32_t busyAfterWrite = 0;   // status reads showing busy after the last
                                 // word of each written sector
};

struct Config {
  std::vector<DriveConfig> drives;

  // CMOS RAM, ports 70h/71h, all zero by default except register 12h, the
  // hard-disk types (high nibble drive 80h, low nibble 81h): see
  // hardDiskTypes below.
  std::array<uint8_t, 128> cmos{};
  uint8_t modelByte = pc::rom::ModelAT;  // F000:FFFE

  // DOS.
  uint8_t dosMajor = 6, dosMinor = 22;
  std::vector<std::string> environment = {"COMSPEC=C:\\COMMAND.COM",
                                          "PATH=C:\\DOS"};
  std::string programPath = "C:\\PROGRAM.COM";  // full, upper case
  std::string commandTail;                      // as typed, after the name
  // The segment DOS loads the program at: its PSP, and CS = DS = ES = SS
  // (0300h to 8FFFh).
  uint16_t loadSegment = 0x0300;
  uint16_t heapParagraphs = 0x8C00;   // free DOS memory (560 KiB)
  bool breakChecking = false;         // 3300h state at start
  std::vector<uint8_t> remoteDrives;  // 4409h: 1 = A
  std::vector<FolderDrive> folders;   // the file services' drives
  char defaultDrive = 'C';
  uint8_t windowsAnswer = 0;  // AL of 2Fh 1600h (0: no Windows)
  uint8_t shareAnswer = 0;    // AL of 2Fh 1000h (FFh: SHARE loaded)

  // Keys.
  std::string keyScript;              // see key_script.h
  std::vector<uint16_t> waitingKeys;  // in the keyboard buffer at start

  VideoConfig video;
  MouseConfig mouse;

  // Clock.
  ClockMode clock = ClockMode::Virtual;
  TimeOfDay startTime;
  bool biosWaitRefused = false;  // 15h 86h answers with carry set

  // Traffic recording (see traffic.h).
  bool recordTraffic = true;
  size_t trafficLimit = 2'000'000;

  // The primary IDE channel (1F0h-1F7h) over the same drives: device 0 is
  // drive 80h, device 1 drive 81h.
  std::array<IdeDeviceConfig, 2> ide;
  // CMOS register 12h; unset: a type nibble (Fh) for each hard drive
  // configured, as the firmware set-up would have stored it.
  std::optional<uint8_t> hardDiskTypes;
};

}  // namespace vpc
