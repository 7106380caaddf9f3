// Terminal output (ANSI sequences, SGR colours) and raw key input.
#include "host/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>
#include <vector>

#include "host/terminal_keys.h"
#include "vpc/vpc.h"

namespace host::terminal {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawEvery = std::chrono::milliseconds(50);
constexpr auto kReadEvery = std::chrono::milliseconds(5);
constexpr int kEscapeWaitMs = 30;  // for the rest of a cut-off sequence

// The one instance below is shared by every function here. Its original settings are read once, in
// Open, and both ways of closing put them back.
struct TerminalState {
  bool open = false;
  termios original{};
  std::string statusLine;
  Screen shown;                          // what the terminal shows now
  volatile sig_atomic_t invalid = true;  // redraw everything next time
  Clock::time_point lastDraw, lastRead;
  uint32_t pollsSinceClock = 0;
  // DecodeKeys leaves an unfinished sequence here. While it is non-empty, WaitKey and WaitForInput
  // wait only kEscapeWaitMs.
  std::string pending;  // bytes not yet decoded
  std::deque<vpc::ScriptItem> keys;
  void (*beforeDraw)() = nullptr;
};
TerminalState term;

// A short write continues with the remainder and EINTR is retried; any other failure drops the
// rest of the output.
void WriteAll(const char *data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= size_t(n);
  }
}
void WriteAll(const std::string &s) {
  WriteAll(s.data(), s.size());
}

void MoveTo(std::string &out, int row, int column) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) +
         "H";
}

// The SGR sequence of an attribute: CGA colour numbers to ANSI ones,
// intensity to the bright colours, bit 7 as blink (the VGA default).
std::string Sgr(uint8_t attr, bool monochrome) {
  // CGA has blue in bit 0 and red in bit 2, ANSI the reverse, so blue 1 becomes 4 and red 4
  // becomes 1.
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string s = "\x1b[0";
  if (monochrome) {
    // The mask leaves out intensity and blink, so F0h still counts as reverse video; those two
    // bits are added separately.
    if ((attr & 0x77) == 0x70)
      s += ";7";
    else if ((attr & 0x77) == 0x00)
      s += ";30;40";
    else if ((attr & 0x07) == 0x01)
      s += ";4";
    if (attr & 0x08) s += ";1";
  } else {
    // Attribute 1Eh gives fg 3 and bg 4; with the intensity bit set the sequence is ESC[0;93;44m.
    const int fg = ansi[attr & 7], bg = ansi[attr >> 4 & 7];
    s += ";" + std::to_string((attr & 8 ? 90 : 30) + fg) + ";" +
         std::to_string(40 + bg);
  }
  if (attr & 0x80) s += ";5";
  return s + "m";
}

void DrawRow(std::string &out, const Screen &s, int row) {
  MoveTo(out, row, 0);
  // No attribute equals -1, so the first cell always sends its colours; after that only a change
  // of attribute does.
  int attr = -1;
  for (int col = 0; col < kColumns; ++col) {
    const uint16_t cell = s.cells[size_t(row * kColumns + col)];
    if (cell >> 8 != attr) {
      attr = cell >> 8;
      out += Sgr(uint8_t(attr), s.monochrome);
    }
    AppendCell(out, s, uint8_t(cell));
  }
}

void DrawStatusLine(std::string &out) {
  MoveTo(out, kRows, 0);
  // Cut and padded to exactly the screen's width, so the reverse bar fills the row.
  std::string line = term.statusLine.substr(0, kColumns);
  line.resize(kColumns, ' ');
  out += "\x1b[0;7m" + line + "\x1b[0m";
}

void Draw() {
  if (!vpc::Booted()) return;  // no screen yet
  // Runs before the screen is read and compared, so the hook is called even when nothing turns out
  // to need drawing.
  if (term.beforeDraw) term.beforeDraw();
  const Screen s = ReadScreen();
  const bool all = term.invalid;
  if (!all && s.cells == term.shown.cells &&
      s.cursorRow == term.shown.cursorRow &&
      s.cursorColumn == term.shown.cursorColumn &&
      s.cursorVisible == term.shown.cursorVisible) {
    // An unchanged screen also restarts the interval Refresh measures.
    term.lastDraw = Clock::now();
    return;
  }
  std::string out = "\x1b[?25l";
  // Cleared before the output is built, so an Invalidate arriving during the drawing still holds
  // for the next one.
  term.invalid = false;
  if (all) out += "\x1b[0m\x1b[H\x1b[2J";
  for (int row = 0; row < kRows; ++row) {
    const bool same = !all &&
                      std::equal(&s.cells[size_t(row * kColumns)],
                                 &s.cells[size_t(row * kColumns + kColumns)],
                                 &term.shown.cells[size_t(row * kColumns)]) &&
                      s.monochrome == term.shown.monochrome;
    if (!same) DrawRow(out, s, row);
  }
  // The text changes only in Open, which also sets invalid, so partial redraws can leave this row
  // alone.
  if (all) DrawStatusLine(out);
  out += "\x1b[0m";
  MoveTo(out, s.cursorRow, s.cursorColumn);
  if (s.cursorVisible) out += "\x1b[?25h";
  term.shown = s;
  term.lastDraw = Clock::now();
  WriteAll(out);
}

void RawMode() {
  // Built from the saved settings, not the current ones, so Resume gets the same mode as Open.
  termios raw = term.original;
  raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  // Without ISIG, Ctrl-C arrives as byte 03h, which DecodeKeys turns into Ctrl-Break, instead of
  // raising SIGINT.
  raw.c_lflag &= ~tcflag_t(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

// Reads what the terminal has sent within timeoutMs and decodes it.
// False when a signal interrupted the wait.
bool ReadKeys(int timeoutMs) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&p, 1, timeoutMs);
  term.lastRead = Clock::now();
  if (ready < 0) return errno != EINTR;
  std::vector<vpc::ScriptItem> items;
  if (ready > 0) {
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return false;
    if (n > 0) term.pending.append(buffer, size_t(n));
  }
  // A cut-off sequence that nothing completed in time is final.
  const bool final = ready == 0 && timeoutMs > 0;
  // Only the decoded bytes go. A lone ESC stays pending after the first read; when the next wait
  // of 30 ms brings nothing, final is true and it becomes the Esc key. A poll with timeout 0 never
  // makes it final.
  term.pending.erase(0, DecodeKeys(term.pending, final, items));
  term.keys.insert(term.keys.end(), items.begin(), items.end());
  return true;
}

bool TakeKey(vpc::ScriptItem &item) {
  if (term.keys.empty()) return false;
  item = term.keys.front();
  term.keys.pop_front();
  return true;
}

}  // namespace

bool Available() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool Open(const std::string &statusLine) {
  if (tcgetattr(STDIN_FILENO, &term.original) != 0) return false;
  term.statusLine = statusLine;
  term.open = true;
  term.invalid = true;
  RawMode();
  Draw();
  return true;
}

void SetBeforeDraw(void (*hook)()) {
  term.beforeDraw = hook;
}

bool IsOpen() {
  return term.open;
}

// Without now, the clock is looked at on every 16th call only, and the screen drawn if 50 ms have
// passed since the last draw.
void Refresh(bool now) {
  if (!term.open) return;
  if (!now) {
    // Reading the clock on every poll would cost more than the poll.
    if (++term.pollsSinceClock < 16) return;
    term.pollsSinceClock = 0;
    if (Clock::now() - term.lastDraw < kRedrawEvery) return;
  }
  Draw();
}

void Bell() {
  if (term.open) WriteAll("\a", 1);
}

bool PollKey(vpc::ScriptItem &item) {
  // Keys already decoded are handed out before the read interval is checked, so one read that
  // brought several keys serves several calls.
  if (TakeKey(item)) return true;
  if (Clock::now() - term.lastRead < kReadEvery) return false;
  ReadKeys(0);
  return TakeKey(item);
}

bool WaitKey(vpc::ScriptItem &item) {
  Draw();
  while (!TakeKey(item)) {
    // -1 waits without limit, which is right only when no partial sequence needs settling.
    const int timeout = term.pending.empty() ? -1 : kEscapeWaitMs;
    if (!ReadKeys(timeout)) return false;
  }
  return true;
}

void WaitForInput(int ms) {
  Draw();
  // Returns at once when a key is queued. The result is ignored: a signal simply ends the wait.
  if (term.keys.empty()) ReadKeys(term.pending.empty() ? ms : kEscapeWaitMs);
}

void Close() {
  if (!term.open) return;
  Draw();
  std::string out = "\x1b[0m";
  // From the status line's row, the line feed moves below it, scrolling the terminal if that was
  // its last row.
  MoveTo(out, kRows, kColumns - 1);
  out += "\r\n\x1b[?25h";
  WriteAll(out);
  // TCSAFLUSH discards input not yet read, so leftover keystrokes do not reach whatever reads the
  // terminal next.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &term.original);
  term.open = false;
}

void RestoreFromSignal() {
  if (!term.open) return;
  // A fixed sequence, because building a std::string could allocate, which a signal handler must
  // not do. Row 27 is the one below the status line.
  static const char reset[] = "\x1b[0m\x1b[27;1H\r\n\x1b[?25h";
  WriteAll(reset, sizeof reset - 1);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &term.original);
  // A later Close or Refresh then does nothing.
  term.open = false;
}

void Resume() {
  if (!term.open) return;
  RawMode();
  term.invalid = true;
}

void Invalidate() {
  term.invalid = true;
}

}  // namespace host::terminal
