// The drive line.
#include "host/drvclone/drive_line.h"

#include "host/common/screen.h"

namespace host {

// Joins the drives' texts into one line, setting the progress text's columns aside first so that
// the drives alone shrink. Two drives split the room less 3 columns for their separator; the final
// cut catches texts still too wide.
std::string DriveLine(const std::vector<HostDrive> &drives,
                      const std::string &progress) {
  const std::string tail = progress.empty() ? "" : " | " + progress;
  const size_t room = Columns - tail.size();
  std::string line;
  if (drives.empty()) line = "no hard drives (give --hd0 and --hd1)";
  const size_t width = drives.size() == 1 ? room : (room - 3) / 2;
  for (const HostDrive &d : drives)
    line += (line.empty() ? "" : " | ") + DriveText(d, width);
  if (line.size() > room) line.resize(room);
  return line + tail;
}

}  // namespace host
