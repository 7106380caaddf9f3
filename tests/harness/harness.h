// The scenario harness: runs a program entry on a configured virtual PC and
// hands back everything a test compares: exit code, screen, cursor, drives,
// traffic and the final machine state.
//
// Programs keep their state in plain globals, so every Run forks: the child
// boots the machine and calls the entry; at DosExit (or a failure) it sends
// the results to the parent through a pipe. A crash, a signal, a time-out or
// an entry that returns is reported in failure.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk/machine/machine.h"
#include "disk/machine/program_main.h"
#include "vpc/config.h"
#include "vpc/traffic.h"
#include "vpc/vpc.h"

namespace harness {

struct Cursor {
  uint8_t column = 0, row = 0;  // 1-based
  uint16_t shape = 0;           // start line high, end line low
};

struct Result {
  int exitCode = -1;    // -1 when the program did not exit
  std::string failure;  // empty on success

  std::vector<uint8_t> memory;  // the final 1 MiB address space
  std::map<uint8_t, std::vector<uint8_t>> drives;  // final media
  vpc::Traffic traffic;
  vpc::MachineState state;
  std::vector<vpc::GlyphLoad> glyphs;

  // Screen: 80 x 25 from the active video segment, 1-based coordinates.
  uint16_t VideoSegment() const;
  uint8_t Char(int column, int row) const;
  uint8_t Attr(int column, int row) const;
  // Row n (1-25) as UTF-8: CP437 20h-7Eh as themselves, the rest as their
  // Unicode characters; trailing blanks removed.
  std::string Row(int n) const;
  // The 25 rows joined with '\n'.
  std::string ScreenText() const;
  Cursor cursor() const;

  const std::vector<uint8_t> &drive(uint8_t number) const;
  std::vector<vpc::Entry> Calls(uint8_t interrupt, int ah = -1) const {
    return traffic.Calls(interrupt, ah);
  }

  // Final machine state in the address space.
  uint8_t Byte(uint16_t segment, uint16_t offset) const;
  uint16_t Word(uint16_t segment, uint16_t offset) const;
  machine::FarPtr Vector(uint8_t number) const;
  uint8_t DataByte(uint16_t offset) const { return Byte(0x40, offset); }
  uint16_t DataWord(uint16_t offset) const { return Word(0x40, offset); }
};

using Entry = void (*)();

// Runs entry in a fresh child process on a machine built from config.
Result Run(const vpc::Config &config, Entry entry = ProgramMain,
           int timeoutSeconds = 60);

// In-process mode, for device tests that call the seam directly: boots the
// machine in this process; DosExit and failures throw Ended.
struct Ended {
  int exitCode = -1;
  std::string failure;
};

class Machine {
 public:
  explicit Machine(const vpc::Config &config);
  ~Machine();
  Machine(const Machine &) = delete;
  Machine &operator=(const Machine &) = delete;

  const std::string &bootError() const { return bootError_; }
  vpc::Traffic &traffic() { return vpc::CurrentTraffic(); }

 private:
  std::string bootError_;
};

}  // namespace harness
