#include "console/dos_environment.h"

#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"

namespace console {

namespace {

constexpr uint16_t EnvironmentSegmentOffset = pc::psp::Environment;
// The scan never reads past DOS's limit of an environment.
using pc::psp::EnvironmentLimit;

// True when the string at offset starts with name followed by '='; offset
// then points at the value.
bool NameMatches(uint16_t segment, uint16_t &offset, const char *name) {
  uint16_t at = offset;
  for (; *name; ++name, ++at)
    if (machine::PeekByte(segment, at) != uint8_t(*name)) return false;
  if (machine::PeekByte(segment, at) != '=') return false;
  offset = uint16_t(at + 1);
  return true;
}

void CopyValue(uint16_t segment, uint16_t offset, runtime::BString &value) {
  for (; offset < EnvironmentLimit; ++offset) {
    const uint8_t c = machine::PeekByte(segment, offset);
    if (c == 0) return;
    runtime::AppendChar(value, char(c));
  }
}

}  // namespace

// The strings end with an empty one; each ends with a zero byte.
void ReadEnvironmentVariable(const char *name, runtime::BString &value) {
  runtime::Assign(value, "");
  const uint16_t segment =
      machine::PeekWord(machine::DosGetPsp(), EnvironmentSegmentOffset);
  if (segment == 0) return;
  uint16_t offset = 0;
  while (offset < EnvironmentLimit && machine::PeekByte(segment, offset) != 0) {
    uint16_t valueOffset = offset;
    if (NameMatches(segment, valueOffset, name)) {
      CopyValue(segment, valueOffset, value);
      return;
    }
    while (offset < EnvironmentLimit && machine::PeekByte(segment, offset) != 0)
      ++offset;
    ++offset;
  }
}

}  // namespace console
