// Making the demo images.
#include "host/drvclone/demo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "disk/machine/pc_facts.h"
#include "host/common/drive_argument.h"
#include "host/common/errors.h"

namespace host {

namespace {

// Writes two images of one geometry under ./demo and hands back the drive arguments and the fault
// list that go with them. MakeDemo makes the folder or accepts an existing one, fills the source
// track by track, then sizes the target, and stops at the first error message. Both writers open
// through OpenForRewrite, which holds the rules on links, locks and emptying.
constexpr vpc::Geometry DemoGeometry = {20, 16, 63};  // 10.3 MB
// Linear sector (7 x 16 + 3) x 63 + 11 = 7256. The image holds ordinary text there; the failure
// comes from sourceFaults alone.
constexpr vpc::Chs Unreadable = {7, 3, 12};
constexpr const char *Dir = "demo";
constexpr const char *Source = "demo/source.img";
constexpr const char *Target = "demo/target.img";

// Reads errno, so it has to be called before a close or another call can change it.
std::string Failed(const char *path) {
  return message::CannotOpen(path, std::strerror(errno));
}

// Opens path to be rewritten: never through a link, never while another
// run has it locked.
int OpenForRewrite(const char *path, std::string &error) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = Failed(path);
    return -1;
  }
  // The lock comes before the truncation: O_TRUNC in open would empty an image that another run
  // still holds.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
    error = errno == EWOULDBLOCK
                ? message::CannotOpen(path, "in use by another program")
                : Failed(path);
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// One track at a time: every sector names its own address.
std::string WriteSource() {
  std::string opened;
  const int fd = OpenForRewrite(Source, opened);
  if (fd < 0) return opened;
  const vpc::Geometry &g = DemoGeometry;
  for (uint16_t c = 0; c < g.cylinders; ++c)
    for (uint8_t h = 0; h < g.heads; ++h) {
      std::string track;
      for (uint8_t s = 1; s <= g.sectors; ++s) track += DemoSectorText(c, h, s);
      if (!WriteAll(fd, track)) {
        const std::string error = Failed(Source);
        close(fd);
        return error;
      }
    }
  return close(fd) == 0 ? std::string() : Failed(Source);
}

// A fresh sparse image of zeros.
std::string WriteTarget() {
  std::string opened;
  const int fd = OpenForRewrite(Target, opened);
  if (fd < 0) return opened;
  // The file was just emptied, so growing it to 20 x 16 x 63 x 512 = 10,321,920 bytes leaves no
  // old data in it.
  const bool sized = ftruncate(fd, off_t(GeometryBytes(DemoGeometry))) == 0;
  const std::string error = sized ? std::string() : Failed(Target);
  close(fd);
  return error;
}

}  // namespace

std::string DemoSectorText(uint16_t cylinder, uint8_t head, uint8_t sector) {
  const std::string line = "demo source: cylinder " + std::to_string(cylinder) +
                           ", head " + std::to_string(head) + ", sector " +
                           std::to_string(sector) + "\n";
  std::string text;
  while (text.size() < pc::SectorBytes) text += line;
  // Whole lines overshoot the sector: at 7/3/12 a line has 43 characters, 12 of them make 516, and
  // the last 4 are cut.
  text.resize(pc::SectorBytes);
  return text;
}

std::string MakeDemo(Demo &demo) {
  if (mkdir(Dir, 0755) != 0) {
    struct stat st;
    // lstat does not follow a link, so a link named demo fails the folder test below even when it
    // points to a folder.
    if (errno != EEXIST || lstat(Dir, &st) != 0) return Failed(Dir);
    if (!S_ISDIR(st.st_mode))
      return message::CannotOpen(Dir, "exists and is not a folder");
    Report(message::RecreatingDemo());
  }
  std::string error = WriteSource();
  if (error.empty()) error = WriteTarget();
  if (!error.empty()) return error;
  demo.source = {Source, true, DemoGeometry, false};
  demo.target = {Target, true, DemoGeometry, false};
  demo.sourceFaults = {vpc::AlwaysFails(Unreadable)};
  return {};
}

}  // namespace host
