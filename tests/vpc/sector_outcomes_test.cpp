// The last outcome of each sector transfer, as the disk firmware notes it
// for the rescue maps: retries, faults, the medium's end, refused calls,
// addresses outside the geometry.
#include "vpc/sector_outcomes.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

using vpc::Outcome;

// 80h: 4 x 2 x 3, its medium only 3 cylinders, faults on cylinder 0 head
// 0 sector 2 (first attempt), head 1 sector 1 (always), head 1 sector 2
// (writes); 81h: the same geometry, write-protected.
vpc::Config Machine() {
  vpc::Config c;
  vpc::DriveConfig d80 = vpc::HardDrive(0x80, 4, 2, 3);
  d80.store = store::MakeMemoryStore(3 * 2 * 3 * 512);
  d80.faults = {vpc::FailsFirst({0, 0, 2}, 1), vpc::AlwaysFails({0, 1, 1}),
                vpc::FailsWrites({0, 1, 2})};
  vpc::DriveConfig d81 = vpc::HardDrive(0x81, 4, 2, 3);
  d81.store = store::MakeMemoryStore(4 * 2 * 3 * 512);
  d81.media = vpc::Media::WriteProtected;
  c.drives = {d80, d81};
  return c;
}

struct Op {
  uint8_t function, drive;
  uint16_t cylinder;
  uint8_t head, sector, count;
};
struct Noted {
  uint8_t drive;
  size_t sector;  // linear
  Outcome outcome;
};
struct OutcomeCase {
  const char *name;
  std::vector<Op> ops;
  std::vector<Noted> noted;  // every sector noted; the rest stay None
};

// Recording stops after each case: the tests after it run machines of
// other geometries.
class SectorOutcomeTest : public testing::TestWithParam<OutcomeCase> {
 protected:
  void TearDown() override { vpc::ResetSectorOutcomes(); }
};

TEST_P(SectorOutcomeTest, NotesTheLastOutcomeOfEachSector) {
  harness::Machine m(Machine());
  ASSERT_EQ(m.bootError(), "");
  vpc::StartSectorOutcomes();
  std::vector<uint8_t> buffer(4 * 512);
  for (const Op &op : GetParam().ops)
    machine::DiskTransfer(op.function, op.count,
                          uint16_t((op.cylinder & 0xFF) << 8 |
                                   (op.cylinder >> 8) << 6 | op.sector),
                          op.head, op.drive, buffer.data());
  size_t noted = 0;
  for (uint8_t drive : {0x80, 0x81})
    for (Outcome o : vpc::SectorOutcomes(drive)) noted += o != Outcome::None;
  EXPECT_EQ(noted, GetParam().noted.size());
  for (const Noted &n : GetParam().noted) {
    const std::vector<Outcome> &outcomes = vpc::SectorOutcomes(n.drive);
    ASSERT_LT(n.sector, outcomes.size());
    EXPECT_EQ(int(outcomes[n.sector]), int(n.outcome))
        << "drive " << int(n.drive) << " sector " << n.sector;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SectorOutcomeTest,
    testing::Values(
        OutcomeCase{
            "Read", {{2, 0x80, 2, 1, 3, 1}}, {{0x80, 17, Outcome::Read}}},
        OutcomeCase{"RetryThatWorks",
                    {{2, 0x80, 0, 0, 2, 1}, {2, 0x80, 0, 0, 2, 1}},
                    {{0x80, 1, Outcome::Read}}},
        OutcomeCase{"FailsEveryTime",
                    {{2, 0x80, 0, 1, 1, 1}, {2, 0x80, 0, 1, 1, 1}},
                    {{0x80, 3, Outcome::ReadFailed}}},
        OutcomeCase{"WriteFaultThenRead",
                    {{3, 0x80, 0, 1, 2, 1}, {2, 0x80, 0, 1, 2, 1}},
                    {{0x80, 4, Outcome::Read}}},
        OutcomeCase{"WriteFault",
                    {{2, 0x80, 0, 1, 2, 1}, {3, 0x80, 0, 1, 2, 1}},
                    {{0x80, 4, Outcome::WriteFailed}}},
        // Three sectors from head 0 sector 3: the second fails, the third
        // is never tried.
        OutcomeCase{"StopsAtAFailure",
                    {{2, 0x80, 0, 0, 3, 3}},
                    {{0x80, 2, Outcome::Read}, {0x80, 3, Outcome::ReadFailed}}},
        OutcomeCase{"PastTheMediumsEnd",
                    {{3, 0x80, 3, 0, 1, 1}},
                    {{0x80, 18, Outcome::WriteFailed}}},
        OutcomeCase{"OutsideTheGeometry",
                    {{2, 0x80, 0, 0, 4, 1},
                     {2, 0x80, 4, 0, 1, 1},
                     {2, 0x80, 0, 2, 1, 1},
                     {2, 0x80, 0, 0, 0, 1}},
                    {}},
        OutcomeCase{"WriteProtectedAcrossACylinder",
                    {{3, 0x81, 1, 1, 3, 2}},
                    {{0x81, 11, Outcome::WriteFailed},
                     {0x81, 12, Outcome::WriteFailed}}},
        OutcomeCase{"WriteProtectedReads",
                    {{2, 0x81, 3, 1, 3, 1}},
                    {{0x81, 23, Outcome::Read}}}),
    [](const auto &info) { return std::string(info.param.name); });

// A record kept for a drive of one geometry never takes the sectors of
// another: a drive of another geometry under that number (the next
// machine's) gets a record of its own size.
TEST(SectorOutcomeTest, ARecordIsSizedByTheDrivesGeometry) {
  vpc::StartSectorOutcomes();
  const vpc::Geometry small{4, 2, 3}, large{20, 16, 63};
  vpc::NoteSectorOutcome(0x80, small, {1, 1, 3}, false, true);
  ASSERT_EQ(vpc::SectorOutcomes(0x80).size(), 24u);
  vpc::NoteSectorOutcome(0x80, large, {19, 15, 63}, true, true);
  const std::vector<Outcome> &outcomes = vpc::SectorOutcomes(0x80);
  ASSERT_EQ(outcomes.size(), 20u * 16 * 63);
  EXPECT_EQ(int(outcomes.back()), int(Outcome::Written));
  EXPECT_EQ(int(outcomes[11]), int(Outcome::None));
  vpc::ResetSectorOutcomes();
}

// A machine booted anew records nothing until its own start: recording
// left on by a run before is not carried into the next.
TEST(SectorOutcomeTest, BootEndsTheRecordOfTheMachineBefore) {
  {
    harness::Machine m(Machine());
    ASSERT_EQ(m.bootError(), "");
    vpc::StartSectorOutcomes();
  }
  harness::Machine m(Machine());
  ASSERT_EQ(m.bootError(), "");
  std::vector<uint8_t> buffer(512);
  machine::DiskTransfer(2, 1, 1, 0, 0x80, buffer.data());
  EXPECT_FALSE(vpc::sectorOutcomes.recording);
  EXPECT_TRUE(vpc::SectorOutcomes(0x80).empty());
}

TEST(SectorOutcomeTest, NothingIsNotedUntilStarted) {
  harness::Machine m(Machine());
  ASSERT_EQ(m.bootError(), "");
  vpc::sectorOutcomes = {};
  std::vector<uint8_t> buffer(512);
  machine::DiskTransfer(2, 1, 1, 0, 0x80, buffer.data());
  EXPECT_TRUE(vpc::SectorOutcomes(0x80).empty());
  vpc::StartSectorOutcomes();
  machine::DiskTransfer(2, 1, 1, 0, 0x80, buffer.data());
  ASSERT_FALSE(vpc::SectorOutcomes(0x80).empty());
  EXPECT_EQ(int(vpc::SectorOutcomes(0x80)[0]), int(Outcome::Read));
  vpc::ResetSectorOutcomes();
}

}  // namespace
