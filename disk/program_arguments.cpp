#include "disk/program_arguments.h"

#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"

namespace disk {

namespace {

uint16_t EnvironmentSegment() {
  return machine::PeekWord(machine::DosGetPsp(), pc::psp::Environment);
}

// Offset just past the environment's strings: past the empty string that
// ends them, or the limit.
uint16_t EndOfStrings(uint16_t segment) {
  uint16_t at = 0;
  while (at < pc::psp::EnvironmentLimit && machine::PeekByte(segment, at)) {
    while (at < pc::psp::EnvironmentLimit && machine::PeekByte(segment, at))
      ++at;
    ++at;
  }
  return uint16_t(at + 1);
}

bool Blank(uint8_t c) {
  return c == ' ' || c == '\t';
}

// The tail's characters, bounded by its length byte and its 127 bytes.
uint8_t TailLength() {
  const uint8_t n = machine::PeekByte(machine::DosGetPsp(), pc::psp::Tail);
  return n <= pc::psp::TailLength ? n : uint8_t(pc::psp::TailLength);
}

uint8_t TailByte(uint8_t i) {
  return machine::PeekByte(machine::DosGetPsp(),
                           uint16_t(pc::psp::Tail + 1 + i));
}

}  // namespace

// Behind the strings DOS 3 and later keep a word count (1) and the path.
void ReadProgramPath(runtime::BString &path) {
  runtime::Assign(path, "");
  const uint16_t segment = EnvironmentSegment();
  if (segment == 0) return;
  uint16_t at = EndOfStrings(segment);
  if (at >= pc::psp::EnvironmentLimit || machine::PeekWord(segment, at) == 0)
    return;
  at = uint16_t(at + 2);
  for (; at < pc::psp::EnvironmentLimit; ++at) {
    const uint8_t c = machine::PeekByte(segment, at);
    if (c == 0 || path.length == 255) return;
    runtime::AppendChar(path, char(c));
  }
}

uint8_t ParameterCount() {
  const uint8_t length = TailLength();
  uint8_t count = 0;
  for (uint8_t i = 0; i < length; ++i)
    if (!Blank(TailByte(i)) && (i == 0 || Blank(TailByte(uint8_t(i - 1)))))
      ++count;
  return count;
}

void ReadParameter(uint8_t index, runtime::BString &parameter) {
  runtime::Assign(parameter, "");
  const uint8_t length = TailLength();
  uint8_t count = 0;
  for (uint8_t i = 0; i < length; ++i) {
    const uint8_t c = TailByte(i);
    if (Blank(c)) continue;
    if (i == 0 || Blank(TailByte(uint8_t(i - 1)))) ++count;
    if (count == index) runtime::AppendChar(parameter, char(c));
    if (count > index) return;
  }
}

}  // namespace disk
