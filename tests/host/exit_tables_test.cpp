// The exit statuses the README and the manual pages list are those of each
// program's one table (host/common/errors.h), in its order and in its words.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/common/errors.h"

namespace host {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

std::string ReadSource(const std::string &path) {
  std::ifstream in(std::string(SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

template <size_t N>
Rows TableRows(const ExitStatusMeaning (&table)[N]) {
  Rows rows;
  for (const ExitStatusMeaning &m : table)
    rows.emplace_back(ExitStatusName(m), m.meaning);
  return rows;
}

std::string Trimmed(const std::string &s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The rows "| status | meaning |" of the first table after the line that
// holds heading; the header row and its rule left out.
Rows MarkdownRows(const std::string &text, const std::string &heading) {
  std::istringstream in(text.substr(text.find(heading) + heading.size()));
  Rows rows;
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind("|", 0) != 0) {
      if (inTable) break;
      continue;
    }
    inTable = true;
    const size_t bar = line.find('|', 1);
    const std::string status = Trimmed(line.substr(1, bar - 1));
    const std::string meaning =
        Trimmed(line.substr(bar + 1, line.rfind('|') - bar - 1));
    if (status == "status" || status.rfind("---", 0) == 0) continue;
    rows.emplace_back(status, meaning);
  }
  return rows;
}

// Roff text as it reads: "\-" is a hyphen.
std::string Plain(std::string line) {
  for (size_t at; (at = line.find("\\-")) != std::string::npos;)
    line.replace(at, 2, "-");
  return line;
}

// The ".TP / .B status / meaning" entries of the EXIT STATUS section.
Rows ManualRows(const std::string &text) {
  std::istringstream in(text.substr(text.find(".SH EXIT STATUS")));
  Rows rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind(".SH", 0) != 0) {
    if (line.rfind(".B ", 0) == 0 && !rows.empty() &&
        rows.back().second.empty())
      rows.back().first = Plain(line.substr(3));
    else if (line == ".TP")
      rows.emplace_back();
    else if (line.rfind(".", 0) == 0)
      break;
    else if (!rows.empty())
      rows.back().second +=
          (rows.back().second.empty() ? "" : " ") + Plain(line);
  }
  return rows;
}

TEST(ExitTablesTest, TheReadmeListsEachProgramsTable) {
  const std::string readme = ReadSource("README.md");
  EXPECT_EQ(MarkdownRows(readme, "drvclone's exit statuses"),
            TableRows(DrvcloneExitStatuses));
  EXPECT_EQ(MarkdownRows(readme, "flpimage's exit statuses"),
            TableRows(FlpimageExitStatuses));
}

TEST(ExitTablesTest, TheManualPagesListEachProgramsTable) {
  EXPECT_EQ(ManualRows(ReadSource("docs/man/drvclone.1.in")),
            TableRows(DrvcloneExitStatuses));
  EXPECT_EQ(ManualRows(ReadSource("docs/man/flpimage.1.in")),
            TableRows(FlpimageExitStatuses));
}

}  // namespace
}  // namespace host
