// The virtual PC's run of drvclone for the PC tests, for what the Linux
// drvclone has no option for: a sector of 80h that always fails, and the
// DOS version. Writes the final screen as the Linux programs write it and
// the drives back into their image files.
//   vpc_reference --hd0 PATH:C/H/S --hd1 PATH:C/H/S [--bad-sector LBA]
//                 [--dos X.Y] --keys KEYS --screen FILE
// Exit status: the program's exit code, or 125 when the run failed.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "host/common/drive_argument.h"
#include "host/common/screen.h"
#include "tests/harness/harness.h"

namespace {

int Fail(const std::string &message) {
  fprintf(stderr, "vpc_reference: %s\n", message.c_str());
  return 125;
}

}  // namespace

int main(int argc, char **argv) {
  vpc::Config config;
  std::string paths[2], screenFile;
  long long badSector = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--hd0" || option == "--hd1") {
      const int unit = option == "--hd1";
      host::DriveArgument a;
      const std::string e = host::ParseDriveArgument(value, a);
      if (!e.empty() || !a.hasGeometry) return Fail("bad drive " + value);
      std::ifstream in(a.path, std::ios::binary);
      std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
      vpc::DriveConfig d =
          vpc::HardDrive(uint8_t(0x80 + unit), a.geometry.cylinders,
                         a.geometry.heads, a.geometry.sectors);
      d.store = store::MakeMemoryStore(std::move(bytes));
      config.drives.push_back(d);
      paths[unit] = a.path;
    } else if (option == "--bad-sector") {
      badSector = std::stoll(value);
    } else if (option == "--dos") {
      unsigned major = 0, minor = 0;
      if (sscanf(value.c_str(), "%u.%u", &major, &minor) != 2)
        return Fail("bad --dos");
      config.dosMajor = uint8_t(major);
      config.dosMinor = uint8_t(minor);
    } else if (option == "--keys") {
      config.keyScript = value;
    } else if (option == "--screen") {
      screenFile = value;
    } else {
      return Fail("unknown option " + option);
    }
  }
  if (badSector >= 0 && !config.drives.empty()) {
    const vpc::Geometry &g = config.drives[0].geometry;
    const uint32_t track = uint32_t(badSector / g.sectors);
    config.drives[0].faults = {
        vpc::AlwaysFails({uint16_t(track / g.heads), uint8_t(track % g.heads),
                          uint8_t(badSector % g.sectors + 1)})};
  }
  config.programPath = "C:\\DRVCLONE.COM";
  const harness::Result r = harness::Run(config);
  if (!r.failure.empty()) return Fail(r.failure);
  host::Screen screen;
  for (int i = 0; i < host::Columns * host::Rows; ++i)
    screen.cells[i] =
        uint16_t(r.Char(i % host::Columns + 1, i / host::Columns + 1) |
                 r.Attr(i % host::Columns + 1, i / host::Columns + 1) << 8);
  std::ofstream(screenFile, std::ios::binary) << host::ScreenText(screen);
  for (const vpc::DriveConfig &d : config.drives) {
    const std::vector<uint8_t> &bytes = r.drive(d.number);
    std::ofstream out(paths[d.number - 0x80],
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              std::streamsize(bytes.size()));
  }
  return r.exitCode;
}
