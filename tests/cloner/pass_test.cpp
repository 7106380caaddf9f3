// The clone pass on the virtual PC: what reaches the drives, what the screen
// shows, and the exit code.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cloner/scenario.h"

namespace cloner_test {
namespace {

// A full pass makes one transfer per drive and sector, which gives the 48 transfers the tests
// below count on.
const vpc::Geometry Small{4, 2, 3};  // 24 sectors

// The tests call this before harness::Run, so that the bytes are those the drives held before the
// pass.
std::vector<uint8_t> Medium(const vpc::DriveConfig &drive) {
  std::vector<uint8_t> bytes(drive.store->Size());
  EXPECT_FALSE(drive.store->Read(0, bytes.data(), bytes.size()));
  return bytes;
}

// Sector addresses in the order the pass visits them.
struct Chs {
  // Cylinders and heads count from 0, sectors from 1, as the firmware's disk calls number them.
  uint16_t c;
  uint8_t h, s;
};
// The sector changes fastest, then the head, then the cylinder, and last is included. For Small,
// index 5 is cylinder 0, head 1, sector 3 and index 6 is cylinder 1, head 0, sector 1.
std::vector<Chs> Order(const vpc::Geometry &g, uint16_t first, uint16_t last) {
  std::vector<Chs> order;
  for (uint16_t c = first; c <= last; ++c)
    for (uint8_t h = 0; h < g.heads; ++h)
      for (uint8_t s = 1; s <= g.sectors; ++s) order.push_back({c, h, s});
  return order;
}

// CX as INT 13h takes it: the cylinder's low eight bits in CH, its top two in bits 6 and 7 of CL,
// and the sector in the six bits below. Cylinder 300 (12Ch), sector 5 gives 2C00h | 40h | 5 =
// 2C45h. It holds for cylinders up to 1023 and sectors up to 63.
uint16_t PackedCX(uint16_t c, uint8_t s) {
  return uint16_t((c & 0xFF) << 8 | (c >> 8) << 6 | s);
}

TEST(ClonePass, WholeCopyMakesTargetIdenticalAndShowsSummary) {
  const vpc::Config config = TwoDrives(Small, Small, CopyAllKeys);
  const std::vector<uint8_t> source = Medium(config.drives[0]);
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.drive(0x81), source);
  // The source is compared as well, since a pass that wrote to the wrong drive could also leave
  // the two equal.
  EXPECT_EQ(r.drive(0x80), source);

  // One read of 80h, then one write of 81h, per sector, in pass order.
  const std::vector<vpc::Entry> t = PassTransfers(r);
  const std::vector<Chs> order = Order(Small, 0, 3);
  // This has to stop the test on a mismatch, because the loop reads t[2 * i + 1] without a further
  // bounds check.
  ASSERT_EQ(t.size(), 2 * order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const vpc::Entry &read = t[2 * i], &write = t[2 * i + 1];
    EXPECT_EQ(read.ah(), 0x02);
    EXPECT_EQ(read.in.dl(), 0x80);
    EXPECT_EQ(write.ah(), 0x03);
    EXPECT_EQ(write.in.dl(), 0x81);
    for (const vpc::Entry *e : {&read, &write}) {
      EXPECT_EQ(e->in.al(), 1);
      // CX and DH are checked for the read and the write alike, so a sector read from the right
      // place but written to another fails here.
      EXPECT_EQ(e->in.cx, PackedCX(order[i].c, order[i].s)) << i;
      EXPECT_EQ(e->in.dh(), order[i].h) << i;
    }
  }

  // Nineteen rows, 7 to 25, so row 19 is expected[12]. The text has scrolled by now: the line
  // about the source drive's cylinders, which the dialog first shows on row 13, stands on row 8.
  // Of the progress text only the last sector is left, because each sector's text replaces the one
  // before it on the same row.
  const std::vector<std::string> expected = {
      "",
      "   The source drive has 4 cylinders.",
      "   To clone the entire drive press Enter.",
      "   Else, type the number of the highest cylinder to clone:",
      "   Number of cylinders to clone: 3",
      "",
      "   Type number of first cylinder to start. Default is 0:",
      "",
      "   Cloning / testing will start from cylinder 0",
      "",
      "",
      "   WARNING! All data on target drive will be destroyed!",
      "   Copying cylinder 3, head 1, sector 3",
      "",
      "   Done!",
      "   0 sectors on source drive found bad.",
      "   0 sectors on target drive are bad.",
      "",
      "",
  };
  for (int row = 7; row <= 25; ++row)
    EXPECT_EQ(r.Row(row), expected[row - 7]) << "row " << row;
  EXPECT_EQ(r.cursor().row, 25);
  EXPECT_EQ(r.cursor().column, 4);
  // "Going for the real thing!" and "Done!" each ring the bell.
  EXPECT_EQ(r.traffic.Count(vpc::Entry::Kind::Bell), 2u);
  // Colours: the warning light red, the progress white, the summary yellow.
  EXPECT_EQ(r.Attr(4, 18), 0x0C);
  EXPECT_EQ(r.Attr(4, 19), 0x0F);
  EXPECT_EQ(r.Attr(4, 21), 0x0E);
  EXPECT_EQ(r.Attr(4, 23), 0x0E);
}

TEST(ClonePass, WholeTestPassReadsBothDrivesAndWritesNothing) {
  const vpc::Config config = TwoDrives(Small, Small, TestAllKeys);
  const std::vector<uint8_t> target = Medium(config.drives[1]);
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.drive(0x81), target);
  // This looks at the whole run and at both drives, not just at the pass, so a stray write during
  // start-up or the dialog would fail too.
  EXPECT_TRUE(r.Calls(0x13, 0x03).empty());

  const std::vector<vpc::Entry> t = PassTransfers(r);
  const std::vector<Chs> order = Order(Small, 0, 3);
  ASSERT_EQ(t.size(), 2 * order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(t[2 * i].in.dl(), 0x80);
    EXPECT_EQ(t[2 * i + 1].in.dl(), 0x81);
    // The target is read at the same address as the source, in the same pairs as a copy; only the
    // second call of each pair differs, a read in place of the write.
    EXPECT_EQ(t[2 * i + 1].in.cx, PackedCX(order[i].c, order[i].s));
  }
  // Test mode has no warning: the pass starts on an empty line.
  const std::vector<std::string> tail = {
      "   Cloning / testing will start from cylinder 0",
      "",
      "   Testing cylinder 3, head 1, sector 3",
      "",
      "   Done!",
      "   0 sectors on source drive found bad.",
      "   0 sectors on target drive are bad.",
      "",
      "",
  };
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r.Row(17 + i), tail[i]) << 17 + i;
  EXPECT_EQ(RowOf(r, "WARNING! All data on target drive will be destroyed!"),
            0);
}

TEST(ClonePass, SourceOneIsCopiedOntoDriveZero) {
  // The keys decline the test, choose drive 1 as the source, accept the default last and first
  // cylinders and confirm the warning. First cylinder 0 leaves nothing to translate, so that
  // question has no key here.
  const vpc::Config config = TwoDrives(Small, Small, "n1{Enter}{Enter}y");
  const std::vector<uint8_t> source = Medium(config.drives[1]);
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.drive(0x80), source);
  // The drives swap roles: reads must go to 81h and whatever is not a read to 80h.
  for (const vpc::Entry &e : PassTransfers(r))
    EXPECT_EQ(e.in.dl(), e.ah() == 0x02 ? 0x81 : 0x80);
}

// A range of cylinders 2 to 4 of six, with and without translation.
struct RangeCase {
  const char *translate;  // the key typed at the translation question
  // With 2, source cylinders 2 to 4 land on target cylinders 0 to 2; with 0 they keep their
  // numbers.
  uint16_t offset;        // target cylinder = source cylinder - offset
  const char *answer;     // what the dialog writes back
};

class CylinderRange : public testing::TestWithParam<RangeCase> {};

TEST_P(CylinderRange, CopiesOnlyTheRangeToTheShiftedCylinders) {
  const vpc::Geometry six{6, 2, 3};
  const RangeCase &p = GetParam();
  // After the source digit, 4 is the highest cylinder and 2 the first. The translation key follows
  // without Enter, and the last y confirms the warning.
  const vpc::Config config = TwoDrives(
      six, six, std::string("n04{Enter}2{Enter}") + p.translate + "y");
  const std::vector<uint8_t> source = Medium(config.drives[0]);
  const std::vector<uint8_t> target = Medium(config.drives[1]);
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(RowOf(r, "Translate cylinders 2-4 from source to 0-2 on target?"),
            0);
  EXPECT_NE(RowOf(r, std::string("The default is don't translate. "
                                 "[Yes/No]? ") +
                         p.answer),
            0);
  EXPECT_NE(RowOf(r, "Cloning / testing will start from cylinder 2"), 0);

  const std::vector<uint8_t> &after = r.drive(0x81);
  for (uint16_t c = 0; c < 6; ++c) {
    // Here c is a target cylinder, so the offset is added to find its source. With offset 2,
    // targets 0 to 2 give 2 to 4 and are copied, while target 3 gives 5 and must keep its old
    // bytes. With offset 0, targets 2 to 4 are copied.
    const bool copied = c + p.offset >= 2 && c + p.offset <= 4;
    for (uint8_t h = 0; h < 2; ++h)
      for (uint8_t s = 1; s <= 3; ++s) {
        const auto expected =
            copied ? SectorBytes(source, six, uint16_t(c + p.offset), h, s)
                   : SectorBytes(target, six, c, h, s);
        EXPECT_EQ(SectorBytes(after, six, c, h, s), expected)
            << "target cylinder " << c;
      }
  }
  // Two transfers for each of the six sectors on three cylinders, 36 in all: sectors outside the
  // range are not even read.
  EXPECT_EQ(PassTransfers(r).size(), 2u * 3 * 6);
}

// The x stands for a key that is neither yes nor no: it must take the default, No, and be echoed
// as such.
INSTANTIATE_TEST_SUITE_P(Translation, CylinderRange,
                         testing::Values(RangeCase{"y", 2, "Yes"},
                                         RangeCase{"n", 0, "No"},
                                         RangeCase{"x", 0, "No"}));

TEST(ClonePass, SmallerTargetCountsTheMissingCylindersAsBad) {
  const vpc::Geometry three{3, 2, 3};
  // The y after the source digit accepts going on with a smaller target. Enter at the next prompt
  // still selects the source's last cylinder, 3, which is how the pass comes to a cylinder the
  // target lacks.
  const vpc::Config config = TwoDrives(Small, three, "n0y{Enter}{Enter}y");
  const std::vector<uint8_t> source = Medium(config.drives[0]);
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  // The source's cylinders 0 to 2 are on the target; cylinder 3 has no room.
  EXPECT_EQ(
      r.drive(0x81),
      std::vector<uint8_t>(source.begin(), source.begin() + 3 * 2 * 3 * 512));
  // The missing cylinder must be counted as bad without a transfer being sent to the target for
  // it. CH holds the low eight bits of the cylinder, which is the whole number on drives this
  // small.
  for (const vpc::Entry &e : PassTransfers(r)) {
    if (e.in.dl() == 0x81) {
      EXPECT_LT(e.in.ch(), 3);
    }
  }

  // Every sector of cylinder 3 has its own target line.
  for (uint8_t h = 0; h < 2; ++h)
    for (uint8_t s = 1; s <= 3; ++s)
      EXPECT_NE(RowOf(r, "Copying cylinder 3, head " + std::to_string(h) +
                             ", sector " + std::to_string(s) +
                             ". Bad sector found on target!"),
                0)
          << int(h) << "/" << int(s);
  EXPECT_NE(RowOf(r, "0 sectors on source drive found bad."), 0);
  // Cylinder 3 has two heads of three sectors, hence six.
  EXPECT_NE(RowOf(r, "6 sectors on target drive are bad."), 0);
}

// Faults on either drive and both at once, in copy and in test mode.
struct BadCase {
  const char *name;
  const char *keys;
  bool sourceFails, targetFails;
  // With both drives failing, the source's message ends its line, and the target's starts the next
  // one without repeating the position. That is why the second entry begins with a full stop.
  std::vector<std::string> lines;  // the permanent lines the pass leaves
  // The summary line for the source first, then the one for the target.
  const char *counts[2];
};

class BadSectors : public testing::TestWithParam<BadCase> {};

// Index 10 of the 24 in pass order, so there are sectors before and after it to show that the pass
// goes on.
const Chs BadAt{1, 1, 2};

// One sector fails on either drive or on both. A failure costs one extra attempt and one reset, so
// the case with both makes 48 + 2 = 50 transfers and two resets, while the exit code stays 0.
TEST_P(BadSectors, AreReportedCountedAndPassGoesOn) {
  const BadCase &p = GetParam();
  vpc::Config config = TwoDrives(Small, Small, p.keys);
  const vpc::Chs at{BadAt.c, BadAt.h, BadAt.s};
  if (p.sourceFails) config.drives[0].faults = {vpc::AlwaysFails(at)};
  if (p.targetFails) config.drives[1].faults = {vpc::AlwaysFails(at)};
  // Medium reads the store directly and the faults belong to the drive's configuration, so these
  // bytes include the real contents of the failing sector.
  const std::vector<uint8_t> source = Medium(config.drives[0]);
  const std::vector<uint8_t> target = Medium(config.drives[1]);
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);

  const std::vector<std::string> lines = DialogLines(r);
  const auto first = std::find(lines.begin(), lines.end(), p.lines.front());
  ASSERT_NE(first, lines.end()) << p.lines.front();
  // Strictly greater, because the line after the permanent ones is read below as well. That line's
  // first word is taken from the first seven letters of the message, which are \"Copying\" or
  // \"Testing\".
  ASSERT_GT(lines.end() - first, long(p.lines.size()));
  for (size_t i = 0; i < p.lines.size(); ++i)
    EXPECT_EQ(*(first + long(i)), p.lines[i]);
  // The pass went on to the last sector.
  EXPECT_EQ(
      *(first + long(p.lines.size())),
      std::string(p.lines[0].substr(0, 7)) + " cylinder 3, head 1, sector 3");
  EXPECT_NE(RowOf(r, p.counts[0]), 0);
  EXPECT_NE(RowOf(r, p.counts[1]), 0);

  // Every sector went through both transfers; a failed one twice.
  EXPECT_EQ(PassTransfers(r).size(),
            48u + size_t(p.sourceFails) + size_t(p.targetFails));
  // Each failed transfer: two attempts, then one reset of its drive.
  EXPECT_EQ(r.Calls(0x13, 0x00).size(),
            size_t(p.sourceFails) + size_t(p.targetFails));

  // The std::string makes this a comparison of the text; two character pointers would be compared
  // by address.
  const bool copy = std::string(p.keys) == CopyAllKeys;
  const std::vector<uint8_t> &after = r.drive(0x81);
  if (!copy) {
    EXPECT_EQ(after, target);
    return;
  }
  // A sector that could not be read reaches the target as zero bytes.
  for (const Chs &x : Order(Small, 0, 3)) {
    const bool bad = x.c == BadAt.c && x.h == BadAt.h && x.s == BadAt.s;
    // What a sector holds after its write failed is left open, also when its read failed too.
    if (bad && p.targetFails) continue;
    const std::vector<uint8_t> expected =
        bad && p.sourceFails ? std::vector<uint8_t>(512, 0)
                             : SectorBytes(source, Small, x.c, x.h, x.s);
    EXPECT_EQ(SectorBytes(after, Small, x.c, x.h, x.s), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadSectors,
    testing::Values(
        BadCase{"Source",
                CopyAllKeys,
                true,
                false,
                {"Copying cylinder 1, head 1, sector 2. Bad sector found "
                 "on source!"},
                {"1 sectors on source drive found bad.",
                 "0 sectors on target drive are bad."}},
        BadCase{"Target",
                CopyAllKeys,
                false,
                true,
                {"Copying cylinder 1, head 1, sector 2. Bad sector found "
                 "on target!"},
                {"0 sectors on source drive found bad.",
                 "1 sectors on target drive are bad."}},
        BadCase{"Both",
                CopyAllKeys,
                true,
                true,
                {"Copying cylinder 1, head 1, sector 2. Bad sector found "
                 "on source!",
                 ". Bad sector found on target!"},
                {"1 sectors on source drive found bad.",
                 "1 sectors on target drive are bad."}},
        BadCase{"BothInTestMode",
                TestAllKeys,
                true,
                true,
                {"Testing cylinder 1, head 1, sector 2. Bad sector found "
                 "on source!",
                 ". Bad sector found on target!"},
                {"1 sectors on source drive found bad.",
                 "1 sectors on target drive are bad."}}),
    [](const testing::TestParamInfo<BadCase> &info) {
      // The name becomes part of the test's name, so it must be unique in the suite and made of
      // letters, digits or underscores.
      return std::string(info.param.name);
    });

// The progress text where its numbers change width: the sector number
// shorter on the next track, the cylinder number longer at cylinder 10.
TEST(ClonePass, ProgressTextFollowsEachTrack) {
  const vpc::Geometry wide{12, 2, 12};
  vpc::Config config = TwoDrives(wide, wide, CopyAllKeys);
  // Listed in pass order, which the search below depends on. The first two come soon after a track
  // that ended at sector 12, where the number drops from two digits to one; the last two lie on
  // cylinder 10, where the cylinder number has grown to two.
  const std::vector<Chs> bad = {{0, 1, 2}, {1, 0, 1}, {10, 0, 3}, {10, 1, 11}};
  for (const Chs &x : bad)
    config.drives[0].faults.push_back(vpc::AlwaysFails({x.c, x.h, x.s}));
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);

  const std::vector<std::string> lines = DialogLines(r);
  auto at = lines.begin();
  for (const Chs &x : bad) {
    const std::string line = "Copying cylinder " + std::to_string(x.c) +
                             ", head " + std::to_string(x.h) + ", sector " +
                             std::to_string(x.s) +
                             ". Bad sector found on source!";
    // Each search starts from the previous match, so the messages must appear in pass order. Whole
    // lines are compared, so a digit left over within the text or at its end fails the match.
    at = std::find(at, lines.end(), line);
    ASSERT_NE(at, lines.end()) << line;
  }
  ASSERT_NE(at + 1, lines.end());
  // No fault follows the last listed one, so the next line is the progress text that every later
  // sector overwrote, up to the last.
  EXPECT_EQ(*(at + 1), "Copying cylinder 11, head 1, sector 12");
}

TEST(ClonePass, EscFinishesTheSectorInHandAndAborts) {
  const vpc::Config config =
      TwoDrives(Small, Small, std::string(CopyAllKeys) + "{Wait 5}{Esc}");
  const std::vector<uint8_t> source = Medium(config.drives[0]);
  const std::vector<uint8_t> target = Medium(config.drives[1]);
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 1);

  // Both transfers of every sector visited, and none after the Esc.
  const std::vector<vpc::Entry> t = PassTransfers(r);
  // An odd count would mean a sector was read but never written, that is, that Esc cut a sector
  // short.
  ASSERT_EQ(t.size() % 2, 0u);
  // The pass polls once per sector: Esc, held back for five polls, is seen
  // after the sixth sector.
  const size_t visited = t.size() / 2;
  // Stopping on a mismatch also protects order[visited - 1] below, which has no element to name
  // when nothing was visited. Six sectors are exactly cylinder 0 of Small.
  ASSERT_EQ(visited, 6u);
  const std::vector<Chs> order = Order(Small, 0, 3);
  const std::vector<uint8_t> &after = r.drive(0x81);
  for (size_t i = 0; i < order.size(); ++i) {
    const Chs &x = order[i];
    // The first six sectors hold the source's bytes and the other eighteen still the target's own,
    // so the abort neither loses a finished sector nor touches a later one.
    EXPECT_EQ(SectorBytes(after, Small, x.c, x.h, x.s),
              SectorBytes(i < visited ? source : target, Small, x.c, x.h, x.s))
        << i;
  }

  const Chs &lastDone = order[visited - 1];
  // The summary is still printed after an abort, and the closing line follows it. That extra line
  // scrolls the screen once more, so the progress text is on row 18 instead of the 19 of a full
  // copy.
  const std::vector<std::string> tail = {
      "   Copying cylinder " + std::to_string(lastDone.c) + ", head " +
          std::to_string(lastDone.h) + ", sector " + std::to_string(lastDone.s),
      "",
      "   Done!",
      "   0 sectors on source drive found bad.",
      "   0 sectors on target drive are bad.",
      "",
      "   Program aborted!",
      "",
  };
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.Row(18 + i), tail[i]) << 18 + i;
  EXPECT_EQ(r.Attr(4, 24), 0x07);  // the closing line is light grey
}

TEST(ClonePass, OtherKeysDuringThePassChangeNothing) {
  // The pass has 24 polls, one per sector, so with these short waits both keys arrive while it is
  // still running.
  const vpc::Config config = TwoDrives(
      Small, Small, std::string(CopyAllKeys) + "{Wait 2}{F3}{Wait 3}x");
  const std::vector<uint8_t> source = Medium(config.drives[0]);
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.drive(0x81), source);
  // The exit code alone would not tell: F3 in the dialog also ends the program with 0. The full 48
  // transfers and the identical target show that the pass ran to its end.
  EXPECT_EQ(PassTransfers(r).size(), 48u);
  EXPECT_EQ(RowOf(r, "Program aborted!"), 0);
}

}  // namespace
}  // namespace cloner_test
