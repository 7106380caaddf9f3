// The drive arguments of --hd0 and --hd1 (PATH, PATH:C/H/S, PATH:ro,
// PATH:C/H/S:ro) and the geometry the firmware reports for a drive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vpc/config.h"

namespace host {

struct DriveArgument {
  std::string path;
  bool hasGeometry = false;
  vpc::Geometry geometry;  // when hasGeometry
  bool readOnly = false;
};

// Parses text into argument; returns an error message or empty. A last
// ":C/H/S" part (digits and slashes) is the geometry, a final ":ro" the
// read-only mark; any other colon belongs to the path, but for a ":ro"
// before the geometry ("n.img:ro:20/16/63"), which is refused as out of
// order rather than taken as a path "n.img:ro".
std::string ParseDriveArgument(std::string_view text, DriveArgument &argument);

// A part of a drive argument after its path: a geometry or "ro".
bool IsDriveSuffix(std::string_view part);

// Why the firmware's function 08h cannot report g (cylinders 1-1024, heads
// 1-256, sectors per track 1-63), or empty when it can.
std::string GeometryProblem(const vpc::Geometry &g);

// The standard LBA-assisted translation of a medium of size bytes: 63
// sectors per track, heads by size, at most 1024 cylinders. Cylinders is 0
// when the medium holds less than one cylinder.
vpc::Geometry TranslatedGeometry(uint64_t size);

// Bytes a medium of geometry g holds.
uint64_t GeometryBytes(const vpc::Geometry &g);

// A size for people: "10.3 MB", "500.1 GB" (decimal units, as drives are
// sold).
std::string SizeText(uint64_t bytes);

}  // namespace host
