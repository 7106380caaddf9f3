// The identify wait of the drive probe runs out on the virtual clock (no
// real waiting): 8 seconds a drive in drvclone, 5 in flpimage. Built into
// one test program per variant.
#include <gtest/gtest.h>

#include <map>

#include "disk/machine/pc_facts.h"
#include "runtime/variant.h"
#include "tests/disk/disk_scenario.h"

namespace disk_test {
namespace {

namespace ide = pc::ide;
using Kind = vpc::Entry::Kind;

constexpr uint64_t TimeoutMs = variant::Floppy ? 5000 : 8000;

struct Channel {
  const char *name;
  vpc::IdeAnswer answer;
  uint8_t status;  // what the status port shows meanwhile
};

class IdentifyTimeout : public testing::TestWithParam<Channel> {};

TEST_P(IdentifyTimeout, RunsOutThenResetsTheDrive) {
  vpc::Config config;
  config.drives = {vpc::HardDrive(0x80, 4, 2, 3),
                   vpc::HardDrive(0x81, 4, 2, 3)};
  config.ide[0].answer = config.ide[1].answer = GetParam().answer;
  const harness::Result r = harness::Run(config, CensusEntry);
  ASSERT_EQ(r.failure, "");
  const DiskReport d = ReportedDiskState(r);
  EXPECT_FALSE(d.idePresent[0]);
  EXPECT_FALSE(d.idePresent[1]);
  EXPECT_EQ(d.hardDriveCount, 2);

  // For each drive: from its identify command to its reset, only status
  // reads and time queries, for the whole time-out and hardly longer.
  std::map<uint8_t, uint64_t> commandMs, resetMs;
  uint8_t select = 0;
  bool waiting = false;
  size_t statusReads = 0;
  for (const vpc::Entry &e : r.traffic.entries) {
    if (e.kind == Kind::PortOut && e.port == ide::DriveHead)
      select = uint8_t(e.value);
    if (e.kind == Kind::PortOut && e.port == ide::Command &&
        e.value == ide::CmdIdentify) {
      commandMs[select] = e.startMs;
      waiting = true;
      continue;
    }
    if (!waiting) continue;
    if (e.kind == Kind::Call && e.interrupt == 0x13 && e.ah() == 0x00) {
      resetMs[uint8_t(e.in.dl() == 0x80 ? ide::SelectFirst
                                        : ide::SelectSecond)] = e.startMs;
      waiting = false;
      continue;
    }
    const bool status = e.kind == Kind::PortIn && e.port == ide::Status;
    const bool time =
        e.kind == Kind::Call && e.interrupt == 0x21 && e.ah() == 0x2C;
    EXPECT_TRUE(status || time) << "during the wait";
    if (status) {
      EXPECT_EQ(e.value, GetParam().status);
      ++statusReads;
    }
  }
  ASSERT_EQ(commandMs.size(), 2u);
  ASSERT_EQ(resetMs.size(), 2u);
  for (uint8_t s : {ide::SelectFirst, ide::SelectSecond}) {
    const uint64_t waited = resetMs[s] - commandMs[s];
    EXPECT_GE(waited, TimeoutMs) << int(s);
    EXPECT_LT(waited, TimeoutMs + 100) << int(s);
  }
  EXPECT_GT(statusReads, 1000u);  // it polled, not slept
}

INSTANTIATE_TEST_SUITE_P(
    Channels, IdentifyTimeout,
    testing::Values(Channel{"EmptyBusReadsFFh", vpc::IdeAnswer::Absent, 0xFF},
                    Channel{"StatusStaysAt50h", vpc::IdeAnswer::NeverReady,
                            0x50}),
    [](const testing::TestParamInfo<Channel> &info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace disk_test
