// The options both front ends share: parsing and help rows.
#include "host/common/shared_options.h"

#include "host/common/errors.h"
#include "vpc/key_script.h"

namespace host {

// Only the end of the view moves; the text it looks at stays as it is. One mark goes per call:
// "a.img:ro:ro" leaves "a.img:ro", and a bare ":ro" leaves an empty rest for the caller to deal
// with.
bool TakeReadOnlyMark(std::string_view &rest) {
  constexpr std::string_view Mark = ":ro";
  if (!rest.ends_with(Mark)) return false;
  rest.remove_suffix(Mark.size());
  return true;
}

bool EndsWithReadOnlyMark(std::string_view rest) {
  return TakeReadOnlyMark(rest);  // on a copy
}

const char *ProgramVersion() {
  return DRVCLONE_VERSION;
}

bool IsSharedOption(int code) {
  return code == KeysCode || code == ScreenCode || code == ScreenshotCode;
}

// The caller asks IsSharedOption first: a code that is neither KeysCode nor ScreenCode lands in
// screenshotFile. An option given twice keeps its last value.
std::string TakeSharedOption(int code, const std::string &name,
                             const std::string &value, SharedOptions &o) {
  if (code == KeysCode) {
    // Noted apart from the text, so that an empty --keys still counts as given.
    o.keysGiven = true;
    o.keys = value;
    return {};
  }
  if (value.empty()) return message::MissingValue(name);
  (code == ScreenCode ? o.screenFile : o.screenshotFile) = value;
  return {};
}

// Parses the text for its error alone and drops the script; an empty text that was given is parsed
// too.
std::string CheckSharedOptions(const SharedOptions &o) {
  if (!o.keysGiven) return {};
  const vpc::KeyScript script = vpc::ParseKeyScript(o.keys);
  return script.error.empty() ? std::string() : message::BadKeys(script.error);
}

std::string WrappedRow(std::string head, size_t column,
                       const std::string &text) {
  constexpr size_t Width = 79;
  const std::string indent(column, ' ');
  std::string line;
  if (head.size() + 2 <= column) {  // two blanks at least
    line = head + std::string(column - head.size(), ' ');
    head.clear();
  } else {
    head += "\n";
    line = indent;
  }
  bool lineHasWord = false;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (lineHasWord && line.size() + 1 + word.size() > Width) {
      head += line + "\n";
      line = indent;
      lineHasWord = false;
    }
    line += (lineHasWord ? " " : "") + word;
    lineHasWord = true;
    start = end + 1;
  }
  return head + line + "\n";
}

std::string HelpRow(const std::string &option, const std::string &text) {
  return WrappedRow("  " + option, 17, text);
}

std::string FormRow(const std::string &form, const std::string &text) {
  return WrappedRow("      " + form, 16, text);
}

OptionRow KeysRow(const char *waitNote) {
  return {"keys", KeysCode, "TEXT",
          std::string(
              "keys to type, in order, before any from the terminal. A "
              "character stands for itself; {Enter} {Esc} {Backspace} {Tab} "
              "{F1}..{F10} {Up} {Down} {Left} {Right} {Home} {End} {PgUp} "
              "{PgDn} {Ins} {Del} {Ctrl-A}..{Ctrl-Z} {Key XXXX} (a key word "
              "in hex) name keys; {Ctrl-Break}; {Click} (left mouse button); "
              "{Wait N} holds the next key back until the program has asked "
              "N times whether a key is waiting") +
              waitNote + "; {{ is a '{'"};
}

OptionRow ScreenRow(const char *neverWhat) {
  return {"screen", ScreenCode, "FILE",
          std::string("when the program ends, write its final 80x25 screen "
                      "to FILE as UTF-8 text: 25 lines, trailing blanks "
                      "removed. FILE is opened and emptied at the start: a "
                      "regular file, never ") +
              neverWhat};
}

OptionRow ScreenshotRow(const char *pictureNote) {
  return {"screenshot", ScreenshotCode, "FILE.png",
          std::string("when the program ends, write its final screen as a "
                      "PNG image, as a VGA text screen shows it (720x400: "
                      "9x16 cells, the 16 text colours, the cursor") +
              pictureNote + ")"};
}

}  // namespace host
