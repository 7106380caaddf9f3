// The terminal through ncursesw: the screen drawn from video memory, keys
// by their terminfo names, mouse events, the drive line, resizes.
#include "host/common/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>
#include <deque>

#include "disk/machine/pc_facts.h"
#include "host/common/errors.h"
#include "host/common/terminal_keys.h"
#include "host/common/terminal_padding.h"
#include "host/common/terminal_style.h"
#include "vpc/vpc.h"

namespace host::terminal {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto RedrawEvery = std::chrono::milliseconds(50);
constexpr auto ReadEvery = std::chrono::milliseconds(5);
// Long enough for the rest of a key's sequence to arrive, short enough that
// a lone Esc reads as typed.
constexpr int EscapeDelayMs = 25;
constexpr int RoomWaitMs = 100;
constexpr int KeyWaitMs = 100;  // a blocked wait still sees resizes
constexpr int DriveLineRow = Rows;
constexpr int Pairs = 16 * 8;  // foreground x background

struct TerminalState {
  bool open = false;
  SCREEN *screen = nullptr;
  termios original{};
  Palette palette = Palette::Monochrome;
  int pairs[Pairs] = {};  // allocated colour pairs, 0: not yet
  std::string driveLine;
  bool driveLineChanged = true;
  std::string titleStart, titleEnd;  // empty: no title to write
  std::string restore;               // gives the terminal back, for signals
  Screen shown;                      // what the terminal shows now
  bool invalid = true;               // redraw everything next time
  volatile sig_atomic_t resized = false;
  bool roomWaived = false;  // Esc typed while the terminal was too small
  Clock::time_point lastDraw, lastRead;
  uint32_t pollsSinceClock = 0;
  std::deque<vpc::ScriptItem> keys;
  void (*beforeDraw)() = nullptr;
};
TerminalState term;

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

bool Present(const char *capability) {
  return capability && capability != reinterpret_cast<char *>(-1) &&
         *capability;
}
std::string Capability(const char *name) {
  return terminal_padding::Expanded(tigetstr(name));
}
// The cursor to row, column 0.
std::string CursorTo(int row) {
  const char *cup = tigetstr("cup");
  return Present(cup) ? terminal_padding::Expanded(tiparm(cup, row, 0)) : "";
}

// The characters are UTF-8 whatever the locale says, as the terminals this
// runs in take them.
void TakeUtf8Locale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

// curses starts on the terminal's alternate screen, which vanishes when it
// ends, and the final screen is to stay: back to the main screen at once,
// and neither switch again. The switch back also puts back the cursor of
// the main screen, while curses holds it at the top left where it cleared:
// it is put there, or a terminal without background colour erase (screen,
// tmux) gets the first row's blanks wherever the shell left its cursor.
void StayOnTheMainScreen() {
  char *enter = tigetstr("smcup"), *leave = tigetstr("rmcup");
  if (!Present(leave)) return;
  refresh();  // sends the switch curses has queued
  WriteAll(leave, std::strlen(leave));
  WriteAll(CursorTo(0));
  leave[0] = '\0';
  if (Present(enter)) enter[0] = '\0';
  clearok(curscr, TRUE);
}

void TakeTitle() {
  if (tigetflag("hs") <= 0) return;
  const char *start = tigetstr("tsl");
  if (!Present(start) || Capability("fsl").empty()) return;
  term.titleStart = terminal_padding::Expanded(tiparm(start, 0));
  term.titleEnd = Capability("fsl");
}

// What gives the terminal back from a signal handler, where curses cannot
// run: plain colours, the cursor, the keypad and the mouse as found.
void PrepareRestore() {
  term.restore = Capability("sgr0") + Capability("cnorm") + Capability("rmkx");
  if (!Capability("kmous").empty()) term.restore += "\x1b[?1000l\x1b[?1006l";
  term.restore += CursorTo(LINES - 1) + "\r\n";
}

void TakeColours() {
  term.palette = has_colors() && start_color() == OK ? PaletteOf(COLORS)
                                                     : Palette::Monochrome;
  std::fill(std::begin(term.pairs), std::end(term.pairs), 0);
}

int PairOf(int foreground, int background) {
  int &pair = term.pairs[foreground * 8 + background];
  if (pair == 0) pair = alloc_pair(foreground, background);
  return pair > 0 ? pair : 0;
}

attr_t Attributes(const CellStyle &style) {
  attr_t a = A_NORMAL;
  if (style.bold) a |= A_BOLD;
  if (style.underline) a |= A_UNDERLINE;
  if (style.reverse) a |= A_REVERSE;
  if (style.blink) a |= A_BLINK;
  return a;
}

void PutCell(int row, int column, const Screen &s, uint16_t cell) {
  const CellStyle style =
      StyleOf(uint8_t(cell >> 8), term.palette, s.monochrome);
  wchar_t text[2] = {
      style.invisible ? L' ' : wchar_t(CellCharacter(s, uint8_t(cell))), 0};
  int pair =
      style.foreground >= 0 ? PairOf(style.foreground, style.background) : 0;
  cchar_t c;
  setcchar(&c, text, Attributes(style), short(pair), &pair);
  mvadd_wch(row, column, &c);
}

bool RowDiffers(const Screen &a, const Screen &b, int row) {
  const auto first = a.cells.begin() + row * Columns;
  return !std::equal(first, first + Columns, b.cells.begin() + row * Columns);
}

bool HasRowBelow() {
  return LINES > Rows;
}
bool TooSmall() {
  return LINES < Rows || COLS < Columns;
}

void DrawDriveLine() {
  if (!HasRowBelow()) return;
  std::string line = term.driveLine;
  if (line.size() < size_t(Columns)) line.resize(Columns, ' ');
  attrset(A_REVERSE);
  mvaddnstr(DriveLineRow, 0, line.c_str(), int(line.size()));
  attrset(A_NORMAL);
  clrtoeol();
}

// Where the terminal has no row below the screen, the title holds the line.
void WriteTitle() {
  if (HasRowBelow() || term.titleStart.empty()) return;
  WriteAll(term.titleStart + term.driveLine + term.titleEnd);
}

void TakeNewSize() {
  term.resized = false;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0)
    resize_term(size.ws_row, size.ws_col);
  if (!TooSmall()) term.roomWaived = false;
  term.invalid = true;
  term.driveLineChanged = true;
  clearok(curscr, TRUE);
}

void PlaceCursor(const Screen &s) {
  const bool shown =
      s.cursorVisible && s.cursorRow < LINES && s.cursorColumn < COLS;
  curs_set(shown ? 1 : 0);
  if (shown) move(s.cursorRow, s.cursorColumn);
}

void Draw() {
  if (term.resized) TakeNewSize();
  if (!vpc::Booted()) return;  // no screen yet
  if (term.beforeDraw) term.beforeDraw();
  const Screen s = ReadScreen();
  const bool all = term.invalid || s.monochrome != term.shown.monochrome ||
                   s.hebrewLetters != term.shown.hebrewLetters;
  term.lastDraw = Clock::now();
  if (!all && !term.driveLineChanged && s.cells == term.shown.cells &&
      s.cursorRow == term.shown.cursorRow &&
      s.cursorColumn == term.shown.cursorColumn &&
      s.cursorVisible == term.shown.cursorVisible)
    return;
  if (all) erase();
  const int rows = std::min(LINES, Rows), width = std::min(COLS, Columns);
  for (int row = 0; row < rows; ++row) {
    if (!all && !RowDiffers(s, term.shown, row)) continue;
    for (int column = 0; column < width; ++column)
      PutCell(row, column, s, s.cells[size_t(row * Columns + column)]);
  }
  if (all || term.driveLineChanged) DrawDriveLine();
  PlaceCursor(s);
  refresh();
  if (term.driveLineChanged) WriteTitle();
  term.driveLineChanged = false;
  term.invalid = false;
  term.shown = s;
}

void DrawRoomRequest() {
  erase();
  const std::string text = message::NeedsRoom(Columns, Rows, COLS, LINES);
  mvaddstr(0, 0, text.c_str());
  refresh();
  term.invalid = true;
}

vpc::ScriptItem Click() {
  vpc::ScriptItem item;
  item.kind = vpc::ScriptItem::Kind::Click;
  return item;
}

// A press of the left button is the program's click; the rest is dropped.
void TakeMouse() {
  MEVENT event;
  if (getmouse(&event) != OK) return;
  if (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))
    term.keys.push_back(Click());
}

void TakeInput(const TerminalInput &input) {
  vpc::ScriptItem item;
  if (KeyOfInput(input, item)) term.keys.push_back(item);
}

// curses gives Esc once the escape delay has passed with nothing after it
// that makes a key sequence; what came at once with it is Alt and a key
// (no Esc, which would stop a pass), anything else a key of its own.
void TakeEscape() {
  wtimeout(stdscr, 0);
  wint_t c = 0;
  const int got = wget_wch(stdscr, &c);
  vpc::ScriptItem item;
  item.key = pc::key::Esc;
  if (got == ERR) {
    term.keys.push_back(item);
    return;
  }
  const TerminalInput next{got == KEY_CODE_YES, uint32_t(c)};
  if (AltKeyOfInput(next, item)) {
    term.keys.push_back(item);
    return;
  }
  term.keys.push_back(item);
  if (next.isKeyCode && c == KEY_MOUSE)
    TakeMouse();
  else
    TakeInput(next);
}

// Reads one input within timeoutMs (0: only what is there, -1: until
// something comes); false when nothing came (or a signal came first).
bool ReadInput(int timeoutMs) {
  wtimeout(stdscr, timeoutMs);
  wint_t c = 0;
  const int got = wget_wch(stdscr, &c);
  term.lastRead = Clock::now();
  if (got == ERR) return false;
  const TerminalInput input{got == KEY_CODE_YES, uint32_t(c)};
  if (input.isKeyCode && c == KEY_MOUSE) {
    TakeMouse();
  } else if (input.isKeyCode && c == KEY_RESIZE) {
    term.invalid = true;
  } else if (!input.isKeyCode && c == wint_t(pc::key::Esc & 0xFF)) {
    TakeEscape();
  } else {
    TakeInput(input);
  }
  return true;
}

bool TakeKey(vpc::ScriptItem &item) {
  if (term.keys.empty()) return false;
  item = term.keys.front();
  term.keys.pop_front();
  return true;
}

void TakeInputModes() {
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(EscapeDelayMs);
  mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr);
  mouseinterval(0);  // a press is reported at once, not held for a click
}

}  // namespace

bool Available() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool Open(const std::string &driveLine) {
  if (tcgetattr(STDIN_FILENO, &term.original) != 0) return false;
  TakeUtf8Locale();
  term.screen = newterm(nullptr, stdout, stdin);
  if (!term.screen) return false;
  StayOnTheMainScreen();
  TakeInputModes();
  TakeColours();
  TakeTitle();
  PrepareRestore();
  term.driveLine = driveLine;
  term.open = true;
  term.invalid = true;
  return true;
}

void SetBeforeDraw(void (*hook)()) {
  term.beforeDraw = hook;
}

bool IsOpen() {
  return term.open;
}

void SetDriveLine(const std::string &driveLine) {
  if (driveLine == term.driveLine) return;
  term.driveLine = driveLine;
  term.driveLineChanged = true;
}

bool RedrawDue() {
  if (!term.open) return false;
  // Reading the clock on every poll would cost more than the poll.
  if (++term.pollsSinceClock < 16) return false;
  term.pollsSinceClock = 0;
  return Clock::now() - term.lastDraw >= RedrawEvery;
}

void Refresh(bool now) {
  if (term.open && (now || RedrawDue())) Draw();
}

void Bell() {
  if (term.open) beep();
}

bool WaitingForRoom() {
  if (!term.open) return false;
  if (term.resized) TakeNewSize();
  if (!TooSmall() || term.roomWaived) return false;
  DrawRoomRequest();
  wtimeout(stdscr, RoomWaitMs);
  wint_t c = 0;
  const int got = wget_wch(stdscr, &c);
  // This Esc answers the request only: passed on, it would end a pass or
  // the dialog that the operator asked to go on with.
  if (got == OK && c == wint_t(pc::key::Esc & 0xFF)) {
    term.roomWaived = true;
    return false;
  }
  if (term.resized) TakeNewSize();
  return TooSmall();
}

bool PollKey(vpc::ScriptItem &item) {
  if (TakeKey(item)) return true;
  if (Clock::now() - term.lastRead < ReadEvery) return false;
  while (ReadInput(0)) {
  }
  return TakeKey(item);
}

bool WaitKey(vpc::ScriptItem &item) {
  Draw();
  if (TakeKey(item)) return true;
  ReadInput(KeyWaitMs);
  return TakeKey(item);
}

void WaitForInput(int ms) {
  Draw();
  if (term.keys.empty()) ReadInput(ms);
}

void Close() {
  if (!term.open) return;
  Draw();
  const int rows = LINES;
  if (rows == Rows + 1) {  // the drive line's row is the shell's now
    move(DriveLineRow, 0);
    clrtoeol();
  }
  refresh();
  endwin();  // modes as found, the cursor on the last row
  std::string out;
  if (rows > Rows + 1)
    out = CursorTo(DriveLineRow + 1);
  else if (rows <= Rows)
    out = "\r\n" + term.driveLine + "\r\n";
  WriteAll(out);
  delscreen(term.screen);
  term.screen = nullptr;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &term.original);
  term.open = false;
}

void RestoreFromSignal() {
  if (!term.open) return;
  WriteAll(term.restore.data(), term.restore.size());
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &term.original);
  term.open = false;
}

void Resume() {
  if (!term.open) return;
  reset_prog_mode();
  term.invalid = true;
  clearok(curscr, TRUE);
}

void Invalidate() {
  term.resized = true;
}

}  // namespace host::terminal
