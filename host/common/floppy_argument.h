// The floppy arguments of flpimage's --fda and --fdb: PATH, PATH:TYPE,
// PATH:ro, PATH:TYPE:ro and :TYPE (a drive with no floppy in it), and the
// floppy types as the virtual PC takes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vpc/config.h"

namespace host {

struct FloppyKind {
  const char *name;  // as the operator writes it: 360K, 720K, 1.2M, 1.44M
  vpc::FloppyType type;
  uint64_t bytes;
};

// pc::floppy::Types, in that order.
extern const FloppyKind FloppyKinds[pc::floppy::TypeCount];

struct FloppyArgument {
  std::string path;                  // empty: the slot is empty (":TYPE")
  const FloppyKind *kind = nullptr;  // given with :TYPE; else from the size
  bool readOnly = false;
};

// Parses text into argument; returns an error message or empty.
std::string ParseFloppyArgument(std::string_view text,
                                FloppyArgument &argument);

// A part of a floppy argument after its path: a floppy type or "ro".
bool IsFloppySuffix(std::string_view part);

// The kind whose size is bytes, or null.
const FloppyKind *KindOfSize(uint64_t bytes);

}  // namespace host
