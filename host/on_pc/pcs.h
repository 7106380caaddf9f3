// The two PCs a program runs on: QEMU and Bochs, each started with our
// boot CD and the user's drives, given keys through its own keyboard, and
// ended when the DOS reports its last record.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/floppy_argument.h"
#include "vpc/config.h"

namespace onpc {

struct PcHardDrive {
  int unit = 0;  // 0: 80h (primary master), 1: 81h (primary slave)
  std::string path;
  vpc::Geometry geometry;
  bool readOnly = false;
  int64_t badSector = -1;  // QEMU: the sector (LBA) answering with an error
};

struct PcFloppy {
  int unit = 0;      // 0: A:, 1: B:
  std::string path;  // empty: no floppy in the drive
  const host::FloppyKind *kind = nullptr;
  bool readOnly = false;
};

struct PcSetup {
  std::string workDir;  // the CD, the output file, the PC's own files
  std::string cdPath, outputPath;
  std::vector<PcHardDrive> hardDrives;
  std::vector<PcFloppy> floppies;
  std::vector<std::string> extraArguments;
  uint32_t writeBytesPerSecond = 0;  // QEMU: the hard drives' writes, 0: free
  bool traceIde = false;             // QEMU: its IDE trace, in IdeTracePath
  bool interactive = false;          // no keys: the user's terminal is the PC's
};

class Pc {
 public:
  virtual ~Pc() = default;
  // Why the PC cannot run setup, or empty.
  virtual std::string Refusal(const PcSetup &setup) const = 0;
  // Starts it; an error message or empty.
  virtual std::string Start(const PcSetup &setup) = 0;
  // Types one key word; an error message or empty.
  virtual std::string Type(uint16_t keyWord) = 0;
  // The PC's own picture of its screen, where it has one; an error message
  // or empty.
  virtual std::string Screenshot(const std::string &png) = 0;
  // Ends the PC: after the DOS's last record (done), or at once.
  virtual void Stop(bool done) = 0;
  // True once the PC's process has ended.
  virtual bool Ended() = 0;
  // Picture support, for --screenshot's refusal at the start.
  virtual bool HasScreenshots() const = 0;
  // The PC's process (-1 before it starts and once it has ended).
  virtual pid_t Process() const = 0;
  // Files the PC leaves beside the user's when it is killed.
  virtual std::vector<std::string> LeftBehind(const PcSetup &setup) const = 0;
  // What the PC's log says went wrong (its error lines), or empty.
  virtual std::string LogCause(const PcSetup &setup) const = 0;
};

// The PC's own files in its work folder, for their removal.
std::vector<std::string> WorkFiles(const PcSetup &setup);

// Where QEMU writes its IDE trace for --ide-trace.
std::string IdeTracePath(const PcSetup &setup);

// "qemu" or "bochs"; null for another name.
Pc *PcNamed(const std::string &name);

}  // namespace onpc
