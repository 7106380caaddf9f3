// --help and the manual page from a program's table of options.
#include "host/common/option_table.h"

#include <cctype>

#include "host/common/shared_options.h"

namespace host {

namespace {

// Renders a program's option rows as the array getopt_long scans with, as --help text and as roff
// for the manual page. Rows with code 0 are left out of the array but still printed. Names and
// sentences bound for the manual go through Roff, which escapes what roff would otherwise
// interpret.
std::string Label(const OptionRow &row) {
  std::string label =
      row.shortName ? std::string("-") + row.shortName + ", " : std::string();
  label += std::string("--") + row.name;
  if (row.value) label += std::string(" ") + row.value;
  return label;
}

// text as roff sees it: minus signs escaped, a line per sentence (a line
// never starts with a dot), word as italics.
std::string Roff(const std::string &text, const char *word) {
  std::string out =
      text.starts_with('.') || text.starts_with('\'') ? "\\&" : "";
  const std::string italic = word ? word : "";
  for (size_t i = 0; i < text.size(); ++i) {
    const bool wordStart = i == 0 || !std::isalnum(uint8_t(text[i - 1]));
    // The character after the word must not be alphanumeric either: for word "N", "N of NOTES"
    // gets italics on the first N alone. At the end of text the index equals size(), which reads
    // as a null character.
    if (!italic.empty() && wordStart &&
        text.compare(i, italic.size(), italic) == 0 &&
        !std::isalnum(uint8_t(text[i + italic.size()]))) {
      std::string escaped;
      for (char c : italic) escaped += c == '-' ? "\\-" : std::string(1, c);
      out += "\\fI" + escaped + "\\fR";
      i += italic.size() - 1;
    } else if (text[i] == '-') {
      out += "\\-";
    } else if (text[i] == '\\') {
      out += "\\e";
    } else if (text.compare(i, 2, ". ") == 0) {
      out += ".\n";
      // Skips the space, since roff breaks the output line at a leading one.
      ++i;
      if (text[i + 1] == '.' || text[i + 1] == '\'') out += "\\&";
    } else {
      out += text[i];
    }
  }
  return out;
}

// A --help row's text as the manual's sentence.
std::string Sentence(const std::string &help) {
  std::string text = help;
  if (!text.empty()) text[0] = char(std::toupper(uint8_t(text[0])));
  return text + ".";
}

std::string RoffLabel(const OptionRow &row) {
  const std::string name = "\\-\\-" + Roff(row.name, nullptr);
  if (row.shortName)
    return std::string(".BR \\-") + row.shortName + " \", \" " + name + "\n";
  // BI sets its arguments alternately bold and italic with no gap, so the space before the value
  // is inside the quotes.
  if (row.value) return ".BI " + name + " \" " + row.value + "\"\n";
  return ".B " + name + "\n";
}

}  // namespace

std::vector<option> LongOptionsOf(const OptionTable &table) {
  std::vector<option> options;
  for (const OptionRow &row : table)
    if (row.code)
      options.push_back({row.name, row.value ? required_argument : no_argument,
                         nullptr, row.code});
  // getopt_long finds the end of the array by this all-zero entry.
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

std::string OptionsHelp(const OptionTable &table) {
  std::string text;
  for (const OptionRow &row : table)
    text += HelpRow(Label(row), row.help + ".") + row.forms;
  return text;
}

std::string OptionsManual(const OptionTable &table) {
  std::string text;
  // The help text has no final period of its own: Sentence adds it here, OptionsHelp for --help.
  for (const OptionRow &row : table)
    text +=
        ".TP\n" + RoffLabel(row) + Roff(Sentence(row.help), row.value) + "\n";
  return text;
}

std::string ExitStatusManual(const ExitStatusMeaning *table, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i)
    text += ".TP\n.B " + Roff(ExitStatusName(table[i]), nullptr) + "\n" +
            Roff(table[i].meaning, nullptr) + "\n";
  return text;
}

}  // namespace host
