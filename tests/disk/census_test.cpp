// The start-up census on a virtual PC booted in this process.
#include "disk/census.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/environment.h"
#include "disk/disk_state.h"
#include "tests/harness/harness.h"

namespace {

struct CensusCase {
  const char *name;
  bool has80, has81;
  bool bad80;  // the first sector of 80h cannot be read
  uint8_t dosMajor, dosMinor;
  uint8_t modelByte;
  bool ntBefore;  // RunningUnderNT as the console left it
  // Expected:
  uint16_t version;
  uint8_t driveCount;
  bool tenOrLater, nt, atClass;
};

class Census : public testing::TestWithParam<CensusCase> {};

TEST_P(Census, SettlesVersionDrivesAndMachineClass) {
  const CensusCase &p = GetParam();
  vpc::Config config;
  if (p.has80) config.drives.push_back(vpc::HardDrive(0x80, 4, 2, 3));
  if (p.has81) config.drives.push_back(vpc::HardDrive(0x81, 4, 2, 3));
  if (p.bad80) config.drives[0].faults = {vpc::AlwaysFails({0, 0, 1})};
  config.dosMajor = p.dosMajor;
  config.dosMinor = p.dosMinor;
  config.modelByte = p.modelByte;
  harness::Machine machine(config);
  ASSERT_EQ(machine.bootError(), "");
  console::RunningUnderNT = p.ntBefore;
  machine.traffic().Clear();

  disk::StartupCensus();
  EXPECT_EQ(disk::DosVersion, p.version);
  EXPECT_EQ(disk::HardDriveCount, p.driveCount);
  EXPECT_EQ(disk::DosTenOrLater, p.tenOrLater);
  EXPECT_EQ(console::RunningUnderNT, p.nt);
  EXPECT_EQ(disk::ATClassMachine, p.atClass);
  EXPECT_FALSE(disk::DiskOK);

  // The count reads sector 1 of cylinder 0, head 0: 81h first, then 80h,
  // through the firmware only (no reset after a failure).
  const std::vector<vpc::Entry> reads = machine.traffic().Calls(0x13, 0x02);
  std::vector<uint8_t> drives;
  for (const vpc::Entry &e : reads) {
    EXPECT_EQ(e.in.cx, 0x0001);
    EXPECT_EQ(e.in.dh(), 0);
    if (drives.empty() || drives.back() != e.in.dl())
      drives.push_back(e.in.dl());
  }
  if (!p.nt) {
    std::vector<uint8_t> expected, present;
    if (p.has81) expected.push_back(0x81);
    if (p.has80) expected.push_back(0x80);
    for (uint8_t d : drives)
      if ((d == 0x80 && p.has80) || (d == 0x81 && p.has81))
        present.push_back(d);
    EXPECT_EQ(present, expected);
  } else {
    EXPECT_TRUE(reads.empty());
  }
  EXPECT_TRUE(machine.traffic().Calls(0x13, 0x00).empty());
  // drvclone's census ends there: no search for flpimage's ZO.INI.
  EXPECT_TRUE(machine.traffic().Calls(0x21, 0x4E).empty());
  EXPECT_TRUE(machine.traffic().Calls(0x21, 0x3D).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Machines, Census,
    testing::Values(CensusCase{"TwoDrives", true, true, false, 6, 22, 0xFC,
                               false, 622, 2, false, false, true},
                    CensusCase{"Only80h", true, false, false, 6, 22, 0xFC,
                               false, 622, 1, false, false, true},
                    CensusCase{"Only81h", false, true, false, 6, 22, 0xFC,
                               false, 622, 1, false, false, true},
                    CensusCase{"NoDrive", false, false, false, 6, 22, 0xFC,
                               false, 622, 0, false, false, true},
                    CensusCase{"UnreadableFirstSector", true, true, true, 6, 22,
                               0xFC, false, 622, 1, false, false, true},
                    CensusCase{"Dos710", true, true, false, 7, 10, 0xFC, false,
                               710, 2, false, false, true},
                    CensusCase{"Dos330", true, true, false, 3, 30, 0xFC, false,
                               330, 2, false, false, true},
                    CensusCase{"Dos1000IsNT", true, true, false, 10, 0, 0xFC,
                               false, 1000, 0, true, true, true},
                    CensusCase{"NTFromConsoleStays", true, true, false, 6, 22,
                               0xFC, true, 622, 0, false, true, true},
                    CensusCase{"NotAT", true, true, false, 6, 22, 0xFE, false,
                               622, 2, false, false, false}),
    [](const testing::TestParamInfo<CensusCase> &info) {
      return std::string(info.param.name);
    });

}  // namespace
