// Parsing the drive arguments of --hd0 and --hd1, and the geometry rules.
#include "host/common/drive_argument.h"

#include <cstdio>

#include "disk/machine/pc_facts.h"
#include "host/common/errors.h"
#include "host/common/shared_options.h"

namespace host {

namespace {

// Splits a drive argument from its right end into read-only mark, geometry and path, and converts
// between medium sizes and geometries. ParseDriveArgument removes the mark, then hands the part
// after the last colon to ParseGeometry, which ends in GeometryProblem, so typed geometries meet
// the same limits as any other geometry checked there. IsDriveSuffix runs the same two steps on a
// lone part. No state is kept between calls.
constexpr uint16_t MaxCylinders = 1024;  // 10 bits in CX of 13h 08h
constexpr uint16_t MaxHeads = 256;       // DH holds heads - 1
constexpr uint16_t MaxSectors = 63;      // 6 bits in CL
constexpr uint64_t MiB = 1024 * 1024;

// Only decides whether a part is meant as a geometry. "20//63" passes and is refused later by
// ParseGeometry, while "12" has no slash and stays part of the path.
bool AllGeometryChars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c != '/' && (c < '0' || c > '9')) return false;
  return s.find('/') != std::string_view::npos;
}

// One count of C/H/S: decimal digits, at most five of them.
bool ParseCount(std::string_view s, uint32_t &value) {
  // Five digits end at 99999, so the sum below cannot overflow 32 bits.
  if (s.empty() || s.size() > 5) return false;
  value = 0;
  for (char c : s) value = value * 10 + uint32_t(c - '0');
  return true;
}

std::string ParseGeometry(std::string_view text, vpc::Geometry &g) {
  uint32_t counts[3];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t slash = text.find('/', start);
    const bool last = i == 2;
    // The first two counts need a slash after them and the third must have none: "16/63" fails at
    // i = 1, "1/2/3/4" at i = 2.
    if (last != (slash == std::string_view::npos) ||
        !ParseCount(
            text.substr(start, last ? std::string_view::npos : slash - start),
            counts[i]))
      return message::GeometryForm();
    start = slash + 1;
  }
  // Larger than any valid count but still in range of the fields.
  auto clamp = [](uint32_t v) { return uint16_t(v > 0xFFFF ? 0xFFFF : v); };
  // Without the clamp, 65552 heads would be cut to 16 and pass the range check.
  g = {clamp(counts[0]), clamp(counts[1]), clamp(counts[2])};
  return GeometryProblem(g);
}

}  // namespace

std::string ParseDriveArgument(std::string_view text, DriveArgument &argument) {
  argument = {};
  std::string_view rest = text;
  argument.readOnly = TakeReadOnlyMark(rest);
  const size_t colon = rest.rfind(':');
  if (colon != std::string_view::npos &&
      AllGeometryChars(rest.substr(colon + 1))) {
    const std::string problem =
        ParseGeometry(rest.substr(colon + 1), argument.geometry);
    if (!problem.empty())
      return message::BadGeometry(std::string(text), problem);
    argument.hasGeometry = true;
    rest = rest.substr(0, colon);
  }
  if (rest.empty()) return message::NoPath(std::string(text));
  // Tested only once the geometry is cut off, when a mark before it has become the end of rest.
  if (argument.hasGeometry && EndsWithReadOnlyMark(rest))
    return message::SuffixesOutOfOrder(std::string(text), "PATH:C/H/S:ro");
  argument.path = std::string(rest);
  return {};
}

bool IsDriveSuffix(std::string_view part) {
  vpc::Geometry unused;
  // The ranges count too: "2000/16/63" is no suffix, as it has too many cylinders.
  return part == "ro" ||
         (AllGeometryChars(part) && ParseGeometry(part, unused).empty());
}

std::string GeometryProblem(const vpc::Geometry &g) {
  if (g.cylinders == 0 || g.cylinders > MaxCylinders)
    return message::CylindersOutOfRange();
  if (g.heads == 0 || g.heads > MaxHeads) return message::HeadsOutOfRange();
  if (g.sectors == 0 || g.sectors > MaxSectors)
    return message::SectorsOutOfRange();
  return {};
}

// With 512-byte sectors each limit is what 1024 cylinders of that many heads hold: 1024 x 16 x 63
// x 512 bytes are 504 MiB.
vpc::Geometry TranslatedGeometry(uint64_t size) {
  uint16_t heads = 255;
  if (size <= 504 * MiB)
    heads = 16;
  else if (size <= 1008 * MiB)
    heads = 32;
  else if (size <= 2016 * MiB)
    heads = 64;
  else if (size <= 4032 * MiB)
    heads = 128;
  // A partial last cylinder is dropped: 10 MiB with 16 heads gives 20. The quotient stays 64 bits
  // wide until it is capped, or a huge medium would wrap.
  const uint64_t cylinders =
      size / (uint64_t(heads) * MaxSectors * pc::SectorBytes);
  return {uint16_t(cylinders > MaxCylinders ? MaxCylinders : cylinders), heads,
          MaxSectors};
}

uint64_t GeometryBytes(const vpc::Geometry &g) {
  // Widened first, since the largest geometry holds over 8 GB, beyond 32 bits.
  return uint64_t(g.cylinders) * g.heads * g.sectors * pc::SectorBytes;
}

std::string SizeText(uint64_t bytes) {
  static const char *const units[] = {"bytes", "kB", "MB", "GB", "TB", "PB"};
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  double value = double(bytes);
  int unit = 0;
  // 10321920 is divided twice and prints as "10.3 MB". The bound on unit keeps the index inside
  // units.
  while (value >= 1000 && unit < 5) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

}  // namespace host
