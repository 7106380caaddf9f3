// Parsing the floppy arguments of --fda and --fdb.
#include "host/common/floppy_argument.h"

#include <strings.h>

#include "host/common/errors.h"
#include "host/common/shared_options.h"

namespace host {

namespace {

// Splits a floppy argument from its right end: the read-only mark, then a type after the last
// colon, then the path. Names and sizes are looked up in one table. The lookups return pointers
// into it, which nobody frees.
constexpr FloppyKind KindOf(const pc::floppy::Type &type) {
  return {type.name, vpc::FloppyType(type.cmos), type.Bytes()};
}

}  // namespace

const FloppyKind FloppyKinds[pc::floppy::TypeCount] = {
    KindOf(pc::floppy::Types[0]),
    KindOf(pc::floppy::Types[1]),
    KindOf(pc::floppy::Types[2]),
    KindOf(pc::floppy::Types[3]),
};

namespace {

const FloppyKind *KindNamed(std::string_view name) {
  // Sizes are compared first because strncasecmp over name.size() characters alone would take
  // "1.4" for 1.44M.
  for (const FloppyKind &kind : FloppyKinds)
    if (name.size() == std::string_view(kind.name).size() &&
        strncasecmp(name.data(), kind.name, name.size()) == 0)
      return &kind;
  return nullptr;
}

}  // namespace

std::string ParseFloppyArgument(std::string_view text,
                                FloppyArgument &argument) {
  argument = {};
  std::string_view rest = text;
  argument.readOnly = TakeReadOnlyMark(rest);
  const size_t colon = rest.rfind(':');
  if (colon != std::string_view::npos) {
    argument.kind = KindNamed(rest.substr(colon + 1));
    // An unknown name stays in the path, so "a:b.img" keeps its colon and gets no kind.
    if (argument.kind) rest = rest.substr(0, colon);
  }
  if (colon == 0 && !argument.kind)
    return message::NoSuchFloppyType(std::string(text));
  // A mark still found here stood before the type, as in "a.img:ro:720K".
  if (argument.kind && EndsWithReadOnlyMark(rest))
    return message::SuffixesOutOfOrder(std::string(text), "PATH:TYPE:ro");
  argument.path = std::string(rest);
  // An empty path needs a type: ":720K" passes as an empty drive, an empty argument does not.
  if (argument.path.empty() && !argument.kind)
    return message::NoFloppyPath(std::string(text));
  if (argument.path.empty() && argument.readOnly)
    return message::EmptyDriveLocked(std::string(text));
  return {};
}

bool IsFloppySuffix(std::string_view part) {
  return part == "ro" || KindNamed(part) != nullptr;
}

const FloppyKind *KindOfSize(uint64_t bytes) {
  for (const FloppyKind &kind : FloppyKinds)
    if (kind.bytes == bytes) return &kind;
  return nullptr;
}

}  // namespace host
