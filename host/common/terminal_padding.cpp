// Padding of terminfo strings through tputs.
#include "host/common/terminal_padding.h"

#include <curses.h>
#include <term.h>

namespace host::terminal_padding {

namespace {

std::string collected;  // tputs calls back one character at a time

int Collect(int c) {
  collected += char(c);
  return c;
}

}  // namespace

std::string Expanded(const char *sequence) {
  collected.clear();
  if (sequence && sequence != reinterpret_cast<const char *>(-1))
    tputs(sequence, 1, Collect);
  return collected;
}

}  // namespace host::terminal_padding
