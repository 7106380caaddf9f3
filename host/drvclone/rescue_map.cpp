// The rescue maps: blocks from sector outcomes, the mapfile text, and the
// two files written at the end of the run.
#include "host/drvclone/rescue_map.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "disk/machine/pc_facts.h"
#include "host/common/errors.h"
#include "vpc/vpc.h"

namespace host {

namespace {

// Turns the outcomes noted for the sectors into two ddrescue mapfiles, one for each side of the
// pass, and checks early that they can be written. CheckMapWritable and CheckOutputFiles belong
// before the run, StartRescueMaps at its start and WriteRescueMaps after it; the start time waits
// in mapRun between the last two. For a map, SideOf gives the sector range, MapBlocks merges
// outcomes into blocks, MapText formats them and WriteFile puts them on the disk. For the source,
// OnTarget first drops the reads that did not reach the target.
struct MapRun {
  std::string startTime;
};
MapRun mapRun;

// The side decides which outcomes count: on a written side a sector that was merely read is '?',
// and on a side that is only read so is a written one.
char StatusOf(const MapSide &side, vpc::Outcome o) {
  using vpc::Outcome;
  if (side.written) {
    if (o == Outcome::Written) return '+';
    if (o == Outcome::WriteFailed) return '-';
  } else {
    if (o == Outcome::Read) return '+';
    if (o == Outcome::ReadFailed) return '-';
  }
  return '?';
}

// Merging adds counts without looking at positions, so callers must append in ascending order and
// without gaps: {0, 100, '?'} followed by sector 100 with '?' becomes {0, 101, '?'}. An empty
// stretch adds no block.
void Append(std::vector<MapBlock> &blocks, uint64_t sector, uint64_t count,
            char status) {
  if (count == 0) return;
  if (!blocks.empty() && blocks.back().status == status)
    blocks.back().count += count;
  else
    blocks.push_back({sector, count, status});
}

std::string LocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// The command line from /proc, arguments joined by blanks; a control
// character (a line break in --keys) is shown as '?', so the comment stays
// one line.
std::string CommandLine() {
  FILE *f = std::fopen("/proc/self/cmdline", "r");
  if (!f) return "drvclone";
  std::string line;
  // c is an int, so EOF stays distinct from byte FFh. The kernel ends each argument with a zero
  // byte; the blank made of the last one is removed below.
  for (int c; (c = std::fgetc(f)) != EOF;)
    line += c == 0 ? ' ' : c < 0x20 || c == 0x7F ? '?' : char(c);
  std::fclose(f);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// At least eight digits, and more when the value needs them: 512 gives 0x00000200.
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08" PRIX64, value);
  return text;
}

// ddrescue's options that put the source's byte at on the target's byte 0.
std::string DdrescuePositions(uint64_t at) {
  return "-i " + std::to_string(at) + " -o 0";
}

// The first sector of the pass's range it did not get to, or end.
uint64_t StopSector(const MapSide &side, const std::vector<MapBlock> &blocks) {
  // A '?' block can begin before the range, as MapBlocks merges the untried lead-in with it. With
  // first = 100 and a block of sectors 0 to 149, the stop is 100, not 0. The test against end
  // leaves out the untried rest of the drive.
  for (const MapBlock &b : blocks)
    if (b.status == '?' && b.sector + b.count > side.first &&
        b.sector < side.end)
      return b.sector > side.first ? b.sector : side.first;
  return side.end;
}

std::string WriteFile(const std::string &path, const std::string &text) {
  // O_TRUNC drops an earlier map at once, so a write that fails later does not bring it back.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return message::CannotWrite(path, ErrorOf(errno));
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  // fsync makes a full disk or a device error show up here, while it can still be reported.
  const bool ok = done == text.size() && fsync(fd) == 0;
  // Taken before close, which may replace the reason that write or fsync left in errno.
  const std::error_code why = ErrorOf(errno);
  if (close(fd) != 0 || !ok) return message::CannotWrite(path, why);
  return {};
}

// The linear sectors of cylinders [first, last] on a drive of geometry g.
MapSide SideOf(const vpc::Geometry &g, uint32_t first, uint32_t last,
               bool written) {
  MapSide side;
  const uint64_t perCylinder = uint64_t(g.heads) * g.sectors;
  side.sectors = perCylinder * g.cylinders;
  side.first = perCylinder * first;
  // last is inclusive, hence the + 1. With 16 heads and 63 sectors a cylinder has 1008 sectors, so
  // cylinders 2 to 4 give first = 2016 and end = 5040.
  side.end = perCylinder * (last + 1);
  // The end is cut to the drive first, then first to the end. This keeps first <= end <= sectors,
  // without which the unsigned subtraction in MapBlocks would wrap.
  if (side.end > side.sectors) side.end = side.sectors;
  if (side.first > side.end) side.first = side.end;
  side.written = written;
  return side;
}

// Start-up (the census, the drive probe, the partition-table scan) reads
// only on cylinder 0 head 0, and never writes; so a write, or a transfer on
// any other track, shows that the pass ran. trackSectors: sectors per track.
bool PassRan(const std::vector<vpc::Outcome> &source,
             const std::vector<vpc::Outcome> &target, size_t trackSectors) {
  // The index is the linear sector, so those below trackSectors are cylinder 0 head 0. With 63
  // sectors per track, a read at 62 proves nothing and one at 63 shows a pass.
  for (const std::vector<vpc::Outcome> *drive : {&source, &target})
    for (size_t i = 0; i < drive->size(); ++i) {
      const vpc::Outcome o = (*drive)[i];
      if (o == vpc::Outcome::Written || o == vpc::Outcome::WriteFailed ||
          (i >= trackSectors && o != vpc::Outcome::None))
        return true;
    }
  return false;
}

// A copy writes its target; a test pass only reads it.
bool Writes(const std::vector<vpc::Outcome> &drive) {
  // A failed write counts too: a copy whose writes all failed must still be mapped as a written
  // side, or its failures would appear as '?'.
  for (vpc::Outcome o : drive)
    if (o == vpc::Outcome::Written || o == vpc::Outcome::WriteFailed)
      return true;
  return false;
}

std::string WriteMap(const std::string &path, const MapSide &side,
                     const std::vector<vpc::Outcome> &outcomes,
                     const MapHeader &header,
                     const std::vector<store::LostSectors::Run> &lost = {}) {
  return WriteFile(path,
                   MapText(side, MapBlocks(side, outcomes, lost), header));
}

bool IsLost(const std::vector<store::LostSectors::Run> &lost, uint64_t s) {
  // Needs runs sorted by start and not overlapping. It finds the first run that begins after s, so
  // only the one before can hold s: with runs 10+5 and 40+2, sector 14 is lost and 15 is not.
  auto run = std::upper_bound(
      lost.begin(), lost.end(), s,
      [](uint64_t at, const store::LostSectors::Run &r) { return at < r.first; });
  return run != lost.begin() &&
         s < std::prev(run)->first + std::prev(run)->count;
}

// The message when path is the same file or device as a drive, or empty.
std::string OutputOverDrive(const std::string &path,
                            const std::vector<HostDrive> &drives) {
  struct stat out {};
  // stat follows links, so a link to a drive is judged as the drive. A file that does not exist
  // yet cannot be one of the drives.
  if (path.empty() || stat(path.c_str(), &out) != 0) return {};
  if (!S_ISREG(out.st_mode)) return message::MapNotAFile(path);
  for (const HostDrive &d : drives) {
    struct stat drive {};
    if (stat(d.argument.path.c_str(), &drive) != 0) continue;
    const bool same =
        S_ISBLK(out.st_mode) && S_ISBLK(drive.st_mode)
            ? out.st_rdev == drive.st_rdev
            : out.st_dev == drive.st_dev && out.st_ino == drive.st_ino;
    if (same) return message::MapOverDrive(path, d.argument.path);
  }
  return {};
}

// Whether a new file can be made in path's folder: one is made there and
// removed again. 0, or the error number.
int CanCreateBeside(const std::string &path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  std::string probe = folder + "/.drvclone-map-XXXXXX";
  // mkstemp writes the chosen name into probe, which is why it gets the string's own buffer and
  // why unlink below finds the file.
  const int fd = mkstemp(probe.data());
  if (fd < 0) return errno;
  close(fd);
  unlink(probe.c_str());
  return 0;
}

// Why path could not be written at the end: 0, or the error number.
int MapWriteProblem(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return CanCreateBeside(path);
  if (!S_ISREG(st.st_mode)) return 0;  // CheckOutputFiles says why
  // Opened without O_TRUNC, so an existing map keeps its contents if the run is refused later.
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

}  // namespace

std::string CheckMapWritable(const std::string &file) {
  if (file.empty()) return {};
  for (const std::string &path : {file, file + ".target"}) {
    if (const int why = MapWriteProblem(path))
      return message::CannotWrite(path, ErrorOf(why));
  }
  return {};
}

std::vector<MapBlock> MapBlocks(
    const MapSide &side, const std::vector<vpc::Outcome> &outcomes,
    const std::vector<store::LostSectors::Run> &lost) {
  std::vector<MapBlock> blocks;
  // The blocks cover the whole drive, from sector 0 to side.sectors, with '?' on both sides of the
  // pass's range.
  Append(blocks, 0, side.first, '?');
  // Moves only forward along with s, so lost must be in ascending order here as well as in IsLost.
  auto run = lost.begin();
  for (uint64_t s = side.first; s < side.end; ++s) {
    // The outcomes may end before the drive does; sectors past their end count as not tried.
    char status = s < outcomes.size() ? StatusOf(side, outcomes[s]) : '?';
    while (run != lost.end() && run->first + run->count <= s) ++run;
    // A lost run only takes back a '+'. Failed and untried sectors keep their status.
    if (status == '+' && side.written && run != lost.end() && run->first <= s)
      status = '-';
    Append(blocks, s, 1, status);
  }
  Append(blocks, side.end, side.sectors - side.end, '?');
  return blocks;
}

std::vector<vpc::Outcome> OnTarget(
    const std::vector<vpc::Outcome> &source,
    const std::vector<vpc::Outcome> &target, uint64_t shift,
    const std::vector<store::LostSectors::Run> &lost) {
  std::vector<vpc::Outcome> counted = source;
  for (uint64_t s = 0; s < counted.size(); ++s) {
    if (counted[s] != vpc::Outcome::Read) continue;
    // Source sector s belongs at target sector s - shift: with a shift of 2016, sector 2020 lands
    // on 4. s >= shift is tested first, because the unsigned difference would wrap below it.
    const bool there = s >= shift && s - shift < target.size() &&
                       target[s - shift] == vpc::Outcome::Written &&
                       !IsLost(lost, s - shift);
    // None becomes '?', so ddrescue reads the sector again. A failed read was passed over above
    // and stays '-'.
    if (!there) counted[s] = vpc::Outcome::None;
  }
  return counted;
}

uint64_t BadSectors(const std::vector<MapBlock> &blocks) {
  uint64_t bad = 0;
  for (const MapBlock &b : blocks)
    if (b.status == '-') bad += b.count;
  return bad;
}

std::string MapText(const MapSide &side, const std::vector<MapBlock> &blocks,
                    const MapHeader &header,
                    const std::vector<MapBlock> &visited) {
  // Taken from visited, not from blocks: a sector that was read but is not on the target is '?' in
  // blocks, yet the pass did get to it.
  const uint64_t stop = StopSector(side, visited);
  const bool finished = stop == side.end;
  std::string text = "# Mapfile. Created by drvclone\n";
  text += "# Command line: " + header.commandLine + "\n";
  if (!header.positions.empty())
    text += "# On the target with: ddrescue " + header.positions + "\n";
  text += "# Start time:   " + header.startTime + "\n";
  text += "# Current time: " + header.currentTime + "\n";
  text += finished ? "# Finished\n"
                   : "# Copying non-tried blocks... Pass 1 (forwards)\n";
  text += "# current_pos  current_status  current_pass\n";
  // Mapfile positions are bytes: a stop at sector 2016 is written as 0x000FC000.
  text += Hex(stop * pc::SectorBytes) + (finished ? "     +" : "     ?") +
          "               1\n";
  text += "#      pos        size  status\n";
  for (const MapBlock &b : blocks)
    text += Hex(b.sector * pc::SectorBytes) + "  " +
            Hex(b.count * pc::SectorBytes) + "  " + b.status + "\n";
  return text;
}

std::string CheckOutputFiles(const std::vector<std::string> &files,
                             std::vector<HostDrive> &drives) {
  for (const std::string &file : files) {
    if (file.empty()) continue;
    std::string clash = OutputOverDrive(file, drives);
    if (clash.empty()) clash = CheckNotInHeldFolder(file, file);
    if (clash.empty()) clash = CheckNotLocked(file, file);
    if (clash.empty()) continue;
    // The drives are already open, so the images this run created must go before the refusal is
    // returned.
    RemoveCreated(drives);
    return clash;
  }
  return {};
}

void StartRescueMaps() {
  // Has to run before the program starts: WriteRescueMaps takes both this time and the outcomes
  // collected from here on.
  mapRun.startTime = LocalTime();
  vpc::StartSectorOutcomes();
}

std::string WriteRescueMaps(const std::string &file,
                            const progress::Range &pass,
                            const std::vector<HostDrive> &drives) {
  const HostDrive *source = nullptr, *target = nullptr;
  for (const HostDrive &d : drives) {
    if (d.number == pass.drive) source = &d;
    if (d.number == pass.targetDrive) target = &d;
  }
  const std::vector<vpc::Outcome> &read = vpc::SectorOutcomes(pass.drive);
  const std::vector<vpc::Outcome> &other =
      vpc::SectorOutcomes(pass.targetDrive);
  // The null tests come first, as PassRan's last argument reads source. Without a pass this is a
  // notice and not an error, and map files from an earlier run stay as they are.
  if (!source || !target || source == target ||
      !PassRan(read, other, source->geometry.sectors)) {
    Report(message::NoPassToMap(file));
    return {};
  }
  MapHeader header{CommandLine(), mapRun.startTime, LocalTime(), {}};
  const MapSide sourceSide =
      SideOf(source->geometry, pass.first, pass.last, false);
  // Counted in the source's geometry and widened before multiplying: an offset of 2 cylinders at
  // 16 x 63 is 2016 sectors, or 1,032,192 bytes for ddrescue's -i.
  const uint64_t shift = uint64_t(pass.cylinderOffset) *
                         source->geometry.heads * source->geometry.sectors;
  if (shift) header.positions = DdrescuePositions(shift * pc::SectorBytes);
  // Target cylinders are the source's less the offset, in 16 bits.
  const MapSide targetSide =
      SideOf(target->geometry, uint16_t(pass.first - pass.cylinderOffset),
             uint16_t(pass.last - pass.cylinderOffset), Writes(other));
  const store::BackingStore *store = vpc::DriveStore(pass.targetDrive);
  const std::vector<store::LostSectors::Run> lost =
      store ? store->Lost().runs : std::vector<store::LostSectors::Run>{};
  // The blocks come from the filtered outcomes, but the stopping place from the raw reads, so a
  // failed write does not look like an unfinished pass.
  std::string error = WriteFile(
      file, MapText(sourceSide,
                    MapBlocks(sourceSide, OnTarget(read, other, shift, lost)),
                    header, MapBlocks(sourceSide, read)));
  if (!error.empty()) return error;
  // Reached only when the source's map is on the disk; if that failed, FILE.target is left as it
  // was.
  error = WriteMap(file + ".target", targetSide, other, header, lost);
  if (error.empty() && shift)
    Report(message::MapPositions(file, header.positions));
  return error;
}

}  // namespace host
