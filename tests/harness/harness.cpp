// The scenario harness: a forked child runs the program on the virtual PC
// and sends its results back through a pipe.
#include "tests/harness/harness.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <type_traits>

#include "disk/machine/pc_facts.h"
#include "vpc/cp437.h"
#include "vpc/host_hooks.h"

namespace harness {

namespace {

// ---- Serialisation: plain bytes, in the order the fields are declared.

class Writer {
 public:
  // Each value becomes its own length-prefixed block of raw bytes. Writer and Reader run in the
  // same program, so layout and byte order agree; the assert keeps out types that own memory
  // elsewhere.
  template <typename T>
  void Put(const T &value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&value, sizeof value);
  }
  // An 8-byte length precedes the data, so a 4-byte int takes 12 bytes and an empty vector just
  // the 8 of its length.
  void Bytes(const void *data, size_t size) {
    const uint64_t length = size;
    out_.append(reinterpret_cast<const char *>(&length), sizeof length);
    out_.append(static_cast<const char *>(data), size);
  }
  void Text(const std::string &s) { Bytes(s.data(), s.size()); }
  template <typename T>
  void Vector(const std::vector<T> &v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(v.data(), v.size() * sizeof(T));
  }
  const std::string &bytes() const { return out_; }

 private:
  std::string out_;
};

// Failure is sticky: once ok_ is false nothing sets it back, so callers may read on and check at
// the end. The input is held by reference and must outlive the Reader.
class Reader {
 public:
  explicit Reader(const std::string &in) : in_(in) {}
  bool ok() const { return ok_; }

  template <typename T>
  void Get(T &value) {
    std::string b = Bytes();
    // The stored size must match exactly, so both sides have to use the same type; on a mismatch
    // value keeps what it had.
    if (b.size() != sizeof value) return Fail();
    std::memcpy(&value, b.data(), sizeof value);
  }
  std::string Bytes() {
    uint64_t size = 0;
    // at_ never passes the end, so the subtraction cannot wrap, whereas at_ + size could with a
    // huge length.
    if (!Raw(&size, sizeof size) || size > in_.size() - at_) {
      Fail();
      return {};
    }
    std::string b = in_.substr(at_, size);
    at_ += size;
    return b;
  }
  template <typename T>
  void Vector(std::vector<T> &v) {
    const std::string b = Bytes();
    // A length that is no whole number of elements is refused before v is touched.
    if (b.size() % sizeof(T)) return Fail();
    v.resize(b.size() / sizeof(T));
    if (!b.empty()) std::memcpy(v.data(), b.data(), b.size());
  }

 private:
  bool Raw(void *dst, size_t size) {
    if (in_.size() - at_ < size) return false;
    std::memcpy(dst, in_.data() + at_, size);
    at_ += size;
    return true;
  }
  void Fail() { ok_ = false; }

  const std::string &in_;
  size_t at_ = 0;
  bool ok_ = true;
};

constexpr uint64_t Magic = 0x5643504856525354;  // ends every result

// The order and the types here must match Deserialise step by step. Counts are widened to uint64_t
// because Get accepts only a block of exactly that size.
std::string Serialise(const Result &r) {
  Writer w;
  w.Put(r.exitCode);
  w.Text(r.failure);
  w.Vector(r.memory);
  w.Put(uint64_t(r.drives.size()));
  for (const auto &[number, bytes] : r.drives) {
    w.Put(number);
    w.Vector(bytes);
  }
  w.Vector(r.traffic.entries);
  w.Put(r.traffic.dropped);
  w.Put(r.state);
  w.Put(uint64_t(r.glyphs.size()));
  for (const vpc::GlyphLoad &g : r.glyphs) {
    w.Put(g.count);
    w.Put(g.firstCode);
    w.Put(g.bytesPerGlyph);
    w.Put(g.block);
    w.Vector(g.patterns);
  }
  w.Put(Magic);
  return w.bytes();
}

// On false r may be partly filled; Run throws it away.
bool Deserialise(const std::string &in, Result &r) {
  Reader rd(in);
  rd.Get(r.exitCode);
  r.failure = rd.Bytes();
  rd.Vector(r.memory);
  uint64_t count = 0;
  rd.Get(count);
  // Checking ok() each time round stops the loop as soon as the data runs out, whatever the count
  // says.
  for (uint64_t i = 0; rd.ok() && i < count; ++i) {
    uint8_t number = 0;
    rd.Get(number);
    rd.Vector(r.drives[number]);
  }
  rd.Vector(r.traffic.entries);
  rd.Get(r.traffic.dropped);
  rd.Get(r.state);
  rd.Get(count);
  for (uint64_t i = 0; rd.ok() && i < count; ++i) {
    vpc::GlyphLoad g;
    rd.Get(g.count);
    rd.Get(g.firstCode);
    rd.Get(g.bytesPerGlyph);
    rd.Get(g.block);
    rd.Vector(g.patterns);
    r.glyphs.push_back(std::move(g));
  }
  uint64_t magic = 0;
  rd.Get(magic);
  return rd.ok() && magic == Magic;
}

// ---- The child

int resultPipe = -1;
// The hooks capture nothing, so the child's config and pipe reach them through these file-level
// variables.
const vpc::Config *childConfig = nullptr;

Result Collect(int exitCode, const std::string &failure) {
  Result r;
  r.exitCode = exitCode;
  r.failure = failure;
  const uint8_t *space = vpc::AddressSpace();
  r.memory.assign(space, space + vpc::AddressSpaceSize);
  for (const vpc::DriveConfig &d : childConfig->drives) {
    store::BackingStore *store = vpc::DriveStore(d.number);
    if (!store) continue;
    std::vector<uint8_t> &bytes = r.drives[d.number];
    bytes.resize(store->Size());
    store->Read(0, bytes.data(), bytes.size());
  }
  r.traffic = vpc::CurrentTraffic();
  r.state = vpc::CurrentState();
  r.glyphs = vpc::LoadedGlyphs();
  return r;
}

// The flushes that failed, for a scenario's failure: the drive, what failed
// (store::StoreError::What) and the system's error.
std::string FlushFailures(const std::vector<vpc::FlushFailure> &failures) {
  std::string text;
  for (const vpc::FlushFailure &f : failures)
    text += std::string(text.empty() ? "" : "; ") + "drive " +
            std::to_string(f.drive) + ": failure " +
            std::to_string(int(f.error.what)) + " (" +
            std::strerror(f.error.errorNumber) + ")";
  return text;
}

[[noreturn]] void SendAndExit(int exitCode, const std::string &failure) {
  const std::vector<vpc::FlushFailure> flushed = vpc::Settle();
  const std::string bytes = Serialise(Collect(
      exitCode, flushed.empty() || !failure.empty()
                    ? failure
                    : "flushing the drives: " + FlushFailures(flushed)));
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(resultPipe, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);
    at += size_t(n);
  }
  _exit(0);
}

[[noreturn]] void RunChild(const vpc::Config &config, Entry entry) {
  childConfig = &config;
  vpc::HostHooks hooks;
  hooks.exit = [](uint8_t code) { SendAndExit(code, ""); };
  hooks.failure = [](const std::string &f) { SendAndExit(-1, f); };
  vpc::SetHostHooks(hooks);
  const std::string error = vpc::Boot(config);
  if (!error.empty()) SendAndExit(-1, "boot: " + error);
  entry();
  // A normal finish leaves through the exit hook and never gets here.
  SendAndExit(-1, "the program entry returned without exiting through DOS");
}

// ---- The parent

// Reads the child's results until end of file or the deadline.
bool ReadAll(int fd, std::string &data, int timeoutSeconds) {
  // The deadline is fixed once, so interrupted calls and a slow trickle of data do not extend it.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  char buffer[1 << 16];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready == 0 ? false : true;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file comes when the last write end closes, normally at the child's exit.
    if (n <= 0) return true;
    data.append(buffer, size_t(n));
  }
}

std::string Ending(int status) {
  if (WIFSIGNALED(status))
    return "the program crashed: signal " + std::to_string(WTERMSIG(status)) +
           " (" + strsignal(WTERMSIG(status)) + ")";
  return "the program ended without results (exit status " +
         std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace

Result Run(const vpc::Config &config, Entry entry, int timeoutSeconds) {
  Result result;
  int fds[2];
  if (pipe(fds) != 0) {
    result.failure = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    result.failure = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0) {
    close(fds[0]);
    resultPipe = fds[1];
    RunChild(config, entry);
  }
  // The parent's copy of the write end must go first, or read would never see end of file.
  close(fds[1]);
  std::string data;
  // Reading comes before waitpid: a child blocked on a full pipe could not exit, and both would
  // wait forever.
  const bool finished = ReadAll(fds[0], data, timeoutSeconds);
  close(fds[0]);
  // Without the kill, waitpid would block on a child that hangs.
  if (!finished) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!finished) {
    result.failure = "timed out after " + std::to_string(timeoutSeconds) + " s";
  } else if (!Deserialise(data, result)) {
    // Clears partly read fields, which also puts exitCode back to -1.
    result = {};
    result.failure = Ending(status);
  }
  return result;
}

// ---- Result

uint16_t Result::VideoSegment() const {
  const uint32_t mode = pc::Linear(pc::bda::Segment, pc::bda::VideoMode);
  // After a failed run memory can be empty; mode 0 then stands in.
  return pc::video::TextSegment(memory.size() > mode ? memory[mode] : 0);
}

uint8_t Result::Byte(uint16_t segment, uint16_t offset) const {
  // Addresses wrap at 1 MiB as with 20 address lines: FFFF:0010 is 100000h and becomes 0.
  const uint32_t linear = pc::Linear(segment, offset) & 0xFFFFF;
  return linear < memory.size() ? memory[linear] : 0;
}

uint16_t Result::Word(uint16_t segment, uint16_t offset) const {
  // Low byte first: 34h, 12h give 1234h. The offset wraps inside the segment, so a word at FFFFh
  // takes its high byte from offset 0.
  return uint16_t(Byte(segment, offset) | Byte(segment, uint16_t(offset + 1))
                                              << 8);
}

machine::FarPtr Result::Vector(uint8_t number) const {
  // Four bytes per vector, offset word before segment word: vector 21h is read from 0000:0084 and
  // 0000:0086.
  return {Word(0, uint16_t(number * 4)), Word(0, uint16_t(number * 4 + 2))};
}

uint8_t Result::Char(int column, int row) const {
  // Two bytes per cell, the character first and the attribute after it: column 1 of row 2 is at
  // offset 160, its attribute at 161.
  return Byte(VideoSegment(), uint16_t(((row - 1) * 80 + column - 1) * 2));
}

uint8_t Result::Attr(int column, int row) const {
  return Byte(VideoSegment(), uint16_t(((row - 1) * 80 + column - 1) * 2 + 1));
}

std::string Result::Row(int n) const {
  // Zero cells count as blanks at the end of the row; a row of blanks gives an empty string.
  int last = 80;
  while (last > 0 && (Char(last, n) == ' ' || Char(last, n) == 0)) --last;
  std::string text;
  for (int c = 1; c <= last; ++c) vpc::AppendUtf8(text, Char(c, n));
  return text;
}

std::string Result::ScreenText() const {
  std::string text;
  for (int row = 1; row <= 25; ++row) {
    if (row > 1) text += '\n';
    text += Row(row);
  }
  return text;
}

Cursor Result::cursor() const {
  const uint16_t pos = DataWord(0x50);
  // The position word holds the column low and the row high, both from 0: 0C05h gives column 6,
  // row 13.
  return {uint8_t((pos & 0xFF) + 1), uint8_t((pos >> 8) + 1), DataWord(0x60)};
}

const std::vector<uint8_t> &Result::drive(uint8_t number) const {
  // Static, so the reference returned for an unknown drive stays valid.
  static const std::vector<uint8_t> none;
  const auto it = drives.find(number);
  return it == drives.end() ? none : it->second;
}

// ---- In-process mode

Machine::Machine(const vpc::Config &config) {
  // With no child process to end, the hooks leave the program by throwing through it to the test.
  // A boot error is kept for bootError() instead.
  vpc::HostHooks hooks;
  hooks.exit = [](uint8_t code) { throw Ended{code, ""}; };
  hooks.failure = [](const std::string &f) { throw Ended{-1, f}; };
  vpc::SetHostHooks(hooks);
  bootError_ = vpc::Boot(config);
}

Machine::~Machine() {
  // The hooks stay in place until the shutdown is over, then are reset so that none outlives this
  // machine.
  vpc::Shutdown();
  vpc::SetHostHooks({});
}

}  // namespace harness
