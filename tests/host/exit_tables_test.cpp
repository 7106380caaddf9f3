// The exit statuses the manual pages list are those of each program's one
// table (host/common/errors.h), in its order and in its words.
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

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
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

// The pages as built: man_page writes their EXIT STATUS from the tables.
TEST(ExitTablesTest, TheManualPagesListEachProgramsTable) {
  EXPECT_EQ(ManualRows(ReadFile(MANUAL_DIR "/drvclone.1")),
            TableRows(DrvcloneExitStatuses));
  EXPECT_EQ(ManualRows(ReadFile(MANUAL_DIR "/flpimage.1")),
            TableRows(FlpimageExitStatuses));
}

}  // namespace
}  // namespace host
