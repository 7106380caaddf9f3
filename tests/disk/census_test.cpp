// The start-up census on the virtual PC, after the console's start-up as the
// programs run it: the DOS version, the hard-drive count and the machine
// class.
#include "disk/census.h"

#include <gtest/gtest.h>

#include "tests/disk/disk_scenario.h"

namespace disk_test {
namespace {

struct CensusCase {
  const char *name;
  bool has80, has81;
  bool bad80;  // the first sector of 80h cannot be read
  uint8_t dosMajor, dosMinor;
  uint8_t modelByte;
  bool ntBefore;  // the environment names Windows NT
  // Expected:
  uint16_t version;
  uint8_t driveCount;
  bool tenOrLater, nt, atClass;
};

class Census : public testing::TestWithParam<CensusCase> {};

// The traffic up to the probe's first port access (the CMOS read), or all
// of it when the probe touched no port.
std::vector<vpc::Entry> BeforeProbe(const harness::Result &r) {
  std::vector<vpc::Entry> calls;
  for (const vpc::Entry &e : r.traffic.entries) {
    if (e.kind == vpc::Entry::Kind::PortOut && e.port == 0x70) break;
    if (e.kind == vpc::Entry::Kind::Call && e.interrupt == 0x13)
      calls.push_back(e);
  }
  return calls;
}

TEST_P(Census, SettlesVersionDrivesAndMachineClass) {
  const CensusCase &p = GetParam();
  vpc::Config config;
  if (p.has80) config.drives.push_back(vpc::HardDrive(0x80, 4, 2, 3));
  if (p.has81) config.drives.push_back(vpc::HardDrive(0x81, 4, 2, 3));
  if (p.bad80) config.drives[0].faults = {vpc::AlwaysFails({0, 0, 1})};
  config.dosMajor = p.dosMajor;
  config.dosMinor = p.dosMinor;
  config.modelByte = p.modelByte;
  if (p.ntBefore) config.environment.push_back("OS=Windows_NT");
  const harness::Result r = harness::Run(config, CensusEntry);
  ASSERT_EQ(r.failure, "");
  const DiskReport d = ReportedDiskState(r);
  EXPECT_EQ(d.dosVersion, p.version);
  EXPECT_EQ(d.hardDriveCount, p.driveCount);
  EXPECT_EQ(d.tenOrLater, p.tenOrLater);
  EXPECT_EQ(d.nt, p.nt);
  EXPECT_EQ(d.atClass, p.atClass);

  // The count reads sector 1 of cylinder 0, head 0: 81h first, then 80h,
  // through the firmware only (no reset after a failure).
  std::vector<uint8_t> drives;
  for (const vpc::Entry &e : BeforeProbe(r)) {
    EXPECT_NE(e.ah(), 0x00) << "a reset";
    if (e.ah() != 0x02) continue;
    EXPECT_EQ(e.in.cx, 0x0001);
    EXPECT_EQ(e.in.dh(), 0);
    if (drives.empty() || drives.back() != e.in.dl())
      drives.push_back(e.in.dl());
  }
  std::vector<uint8_t> expected;
  if (!p.nt) {
    if (p.has81) expected.push_back(0x81);
    if (p.has80) expected.push_back(0x80);
  }
  EXPECT_EQ(drives, expected);
  // drvclone's census ends with the scan: no search for flpimage's ZO.INI.
  EXPECT_TRUE(r.Calls(0x21, 0x4E).empty());
  EXPECT_TRUE(r.Calls(0x21, 0x3D).empty());
}

// A readable drive 81h counts as the second of two drives in its probe,
// whether 80h answered the count or not.
INSTANTIATE_TEST_SUITE_P(
    Machines, Census,
    testing::Values(CensusCase{"TwoDrives", true, true, false, 6, 22, 0xFC,
                               false, 622, 2, false, false, true},
                    CensusCase{"Only80h", true, false, false, 6, 22, 0xFC,
                               false, 622, 1, false, false, true},
                    CensusCase{"Only81hRaisedByItsProbe", false, true, false, 6,
                               22, 0xFC, false, 622, 2, false, false, true},
                    CensusCase{"NoDrive", false, false, false, 6, 22, 0xFC,
                               false, 622, 0, false, false, true},
                    CensusCase{"UnreadableFirstSectorRaisedByProbe", true, true,
                               true, 6, 22, 0xFC, false, 622, 2, false, false,
                               true},
                    CensusCase{"UnreadableFirstSectorNotAT", true, true, true,
                               6, 22, 0xFE, false, 622, 1, false, false, false},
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
}  // namespace disk_test
