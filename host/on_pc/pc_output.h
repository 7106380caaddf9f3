// The records our DOS writes to its output port (pcdos/run_block.h), taken
// apart as they arrive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/screen.h"

namespace onpc {

struct PcEvent {
  enum class Kind { KeyWait, Screen, Exit, File, Failure, Done, Geometry };
  Kind kind = Kind::Done;
  host::Screen screen;         // Screen
  int exitCode = 0;            // Exit
  bool check = false;          // KeyWait: a check, not a wait
  unsigned tail = 0;           // KeyWait: the keyboard buffer's tail
  std::string text;            // File: its DOS name; Failure: the message
  uint8_t attributes = 0;      // File
  std::vector<uint8_t> bytes;  // File
  // Geometry: the hard drive (80h, 81h) and what its firmware reports.
  unsigned drive = 0, cylinders = 0, heads = 0, sectors = 0;
};

class PcOutput {
 public:
  // Takes more bytes of the stream; complete records go to events.
  void Feed(const uint8_t *data, size_t size, std::vector<PcEvent> &events);
  // Bytes that were not part of a record (the DOS writes nothing else).
  const std::string &Stray() const { return stray_; }

 private:
  bool TakeOne(std::vector<PcEvent> &events);
  std::vector<uint8_t> pending_;
  std::string stray_;
};

}  // namespace onpc
