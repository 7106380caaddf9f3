// Rescue map blocks from sector outcomes and the mapfile's status line.
#include "host/drvclone/rescue_map.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

using vpc::Outcome;

// Outcomes written one character a sector: r read, R read failed, w
// written, W write failed, . none.
std::vector<Outcome> Outcomes(const std::string &text) {
  std::vector<Outcome> o;
  for (char c : text)
    o.push_back(c == 'r'   ? Outcome::Read
                : c == 'R' ? Outcome::ReadFailed
                : c == 'w' ? Outcome::Written
                : c == 'W' ? Outcome::WriteFailed
                           : Outcome::None);
  return o;
}

// Blocks as "status count" pairs.
std::string Text(const std::vector<MapBlock> &blocks) {
  std::string t;
  uint64_t next = 0;
  for (const MapBlock &b : blocks) {
    if (b.sector != next) return "gap at " + std::to_string(next);
    next += b.count;
    t += std::string(t.empty() ? "" : " ") + b.status + std::to_string(b.count);
  }
  return t;
}

struct BlockCase {
  const char *name;
  MapSide side;
  const char *outcomes;
  const char *blocks;
  uint64_t bad;
  // The drive's sectors that did not reach it: first and count.
  std::vector<store::LostSectors::Run> lost = {};
};

class MapBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(MapBlockTest, FromOutcomes) {
  const BlockCase &c = GetParam();
  const std::vector<MapBlock> blocks =
      MapBlocks(c.side, Outcomes(c.outcomes), c.lost);
  EXPECT_EQ(Text(blocks), c.blocks);
  EXPECT_EQ(BadSectors(blocks), c.bad);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapBlockTest,
    ::testing::Values(
        BlockCase{"AllRead", {8, 0, 8, false}, "rrrrrrrr", "+8", 0},
        BlockCase{"BadRuns", {8, 0, 8, false}, "RrrRRrrR", "-1 +2 -2 +2 -1", 4},
        // Transfers outside the pass's sectors (the census's read of the
        // first sector) leave them untried.
        BlockCase{"OutsideTheRange",
                  {10, 3, 7, false},
                  "rrrrRrrrrr",
                  "?3 +1 -1 +2 ?3",
                  1},
        BlockCase{"StoppedEarly", {8, 2, 8, false}, "rrrr....", "?2 +2 ?4", 0},
        BlockCase{"NoOutcomesAtAll", {6, 0, 6, false}, "", "?6", 0},
        // A copy's target counts its writes only; a test pass's its reads.
        BlockCase{
            "WrittenTarget", {6, 0, 6, true}, "rwwWw.", "?1 +2 -1 +1 ?1", 1},
        BlockCase{"ReadTarget", {6, 0, 6, false}, "rwwWRr", "+1 ?3 -1 +1", 1},
        BlockCase{"EmptyRange", {5, 5, 5, false}, "rrrrr", "?5", 0},
        // Written, but lost on the way to the drive or taken from it later;
        // a lost run past the written ones, or on a side only read, changes
        // nothing.
        BlockCase{"WrittenAndLost",
                  {8, 0, 8, true},
                  "wwwwwwW.",
                  "-2 +1 -4 ?1",
                  6,
                  {{0, 2}, {3, 1}, {4, 2}, {7, 9}}},
        BlockCase{
            "LostOnAReadSide", {4, 0, 4, false}, "rrrr", "+4", 0, {{0, 4}}}),
    [](const auto &info) { return std::string(info.param.name); });

struct StatusCase {
  const char *name;
  MapSide side;
  const char *outcomes;
  const char *statusLine;
  const char *comment;
};

class MapStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(MapStatusTest, StatusLineSaysWhereThePassStopped) {
  const StatusCase &c = GetParam();
  const std::string text = MapText(
      c.side, MapBlocks(c.side, Outcomes(c.outcomes)),
      {"drvclone --map m", "2026-01-02 03:04:05", "2026-01-02 03:05:06"});
  EXPECT_NE(text.find(std::string("\n") + c.statusLine + "\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(std::string("\n# ") + c.comment + "\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.rfind("# Mapfile.", 0), 0u);
  EXPECT_NE(text.find("\n# Command line: drvclone --map m\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n# Start time:   2026-01-02 03:04:05\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n# Current time: 2026-01-02 03:05:06\n"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapStatusTest,
    ::testing::Values(
        StatusCase{"Finished",
                   {8, 2, 6, false},
                   "rrrRrrrr",
                   "0x00000C00     +               1",
                   "Finished"},
        StatusCase{"Stopped",
                   {8, 2, 6, false},
                   "rrrR..rr",
                   "0x00000800     ?               1",
                   "Copying non-tried blocks... Pass 1 (forwards)"},
        StatusCase{"NeverStarted",
                   {8, 2, 6, false},
                   "r",
                   "0x00000400     ?               1",
                   "Copying non-tried blocks... Pass 1 (forwards)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MapTextTest, BlocksInBytes) {
  const MapSide side{0x100000, 0, 0x100000, false};
  std::vector<Outcome> o(0x100000, Outcome::Read);
  o[0x38B000 / 512] = Outcome::ReadFailed;
  const std::string text = MapText(side, MapBlocks(side, o), {});
  EXPECT_NE(text.find("#      pos        size  status\n"
                      "0x00000000  0x0038B000  +\n"
                      "0x0038B000  0x00000200  -\n"
                      "0x0038B200  0x1FC74E00  +\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace host
