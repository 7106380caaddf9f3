// The drive probe within the whole start-up census, on the virtual PC: the
// flags it leaves, and what it did to the CMOS, the IDE channel and the disk
// firmware, from the recorded port and call traffic.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "disk/machine/pc_facts.h"
#include "tests/disk/disk_scenario.h"

namespace disk_test {
namespace {

namespace ide = pc::ide;
using Kind = vpc::Entry::Kind;

constexpr size_t Sector = 512;
const vpc::Geometry Small{4, 2, 3};

std::vector<uint8_t> Pattern(uint8_t seed) {
  std::vector<uint8_t> v(size_t(Small.cylinders) * Small.heads * Small.sectors *
                         Sector);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = uint8_t(i * 3 + i / Sector * 11 + seed);
  return v;
}

vpc::DriveConfig Patterned(uint8_t number, uint8_t seed) {
  vpc::DriveConfig d =
      vpc::HardDrive(number, Small.cylinders, Small.heads, Small.sectors);
  d.store = store::MakeMemoryStore(Pattern(seed));
  return d;
}

uint8_t SeedOf(uint8_t select) {
  return select == ide::SelectFirst ? 1 : 2;
}

bool IsChannelPort(uint16_t port) {
  return port >= ide::Data && port <= ide::Status;
}
bool IsCmosPort(uint16_t port) {
  return port == pc::cmos::IndexPort || port == pc::cmos::DataPort;
}

// A read command on the channel: the drive/head value and sector it went
// to, and the words the program read after it.
struct DirectRead {
  uint8_t select = 0, sector = 0;
  std::vector<uint8_t> bytes;
};

struct ChannelView {
  std::vector<uint8_t> identified;  // drive/head value of each identify
  std::vector<DirectRead> reads;
};

ChannelView ViewChannel(const harness::Result &r) {
  ChannelView v;
  uint8_t driveHead = 0, sectorNumber = 0;
  DirectRead *current = nullptr;
  for (const vpc::Entry &e : r.traffic.entries) {
    if (e.kind == Kind::PortOut && e.port == ide::DriveHead)
      driveHead = uint8_t(e.value);
    if (e.kind == Kind::PortOut && e.port == ide::SectorNumber)
      sectorNumber = uint8_t(e.value);
    if (e.kind == Kind::PortOut && e.port == ide::Command) {
      current = nullptr;
      if (e.value == ide::CmdIdentify) v.identified.push_back(driveHead);
      if (e.value == ide::CmdRead) {
        v.reads.push_back({driveHead, sectorNumber, {}});
        current = &v.reads.back();
      }
    }
    if (current && e.kind == Kind::PortIn && e.port == ide::Data) {
      current->bytes.push_back(uint8_t(e.value));
      current->bytes.push_back(uint8_t(e.value >> 8));
    }
  }
  return v;
}

struct Expected {
  uint8_t select, sector;
  bool ok;  // the sector's 256 words were read
};

struct ProbeCase {
  const char *name;
  std::function<void(vpc::Config &)> adjust;
  bool idePresent[2], biosOnly[2];
  uint8_t count;
  bool directIOAllowed;  // as the census leaves it
  bool cmosRead;
  std::vector<uint8_t> identified;
  std::vector<Expected> directReads;
  std::vector<uint8_t> firmwareReads;  // DL of every 13h 02h call
  std::vector<uint8_t> resets;         // DL of every 13h 00h call
};

class Probe : public testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, LeavesFlagsAndTrafficOfItsPath) {
  const ProbeCase &p = GetParam();
  vpc::Config config;
  config.drives = {Patterned(0x80, 1), Patterned(0x81, 2)};
  if (p.adjust) p.adjust(config);
  const harness::Result r = harness::Run(config, CensusEntry);
  ASSERT_EQ(r.failure, "");
  const DiskReport d = ReportedDiskState(r);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(d.idePresent[i], p.idePresent[i]) << "IDEPresent " << i;
    EXPECT_EQ(d.biosOnly[i], p.biosOnly[i]) << "BiosOnlyDrive " << i;
  }
  EXPECT_EQ(d.hardDriveCount, p.count);
  EXPECT_EQ(d.directIOAllowed, p.directIOAllowed);

  bool cmosTouched = false, channelTouched = false;
  for (const vpc::Entry &e : r.traffic.entries) {
    if (e.kind != Kind::PortIn && e.kind != Kind::PortOut) continue;
    cmosTouched |= IsCmosPort(e.port);
    channelTouched |= IsChannelPort(e.port);
  }
  EXPECT_EQ(cmosTouched, p.cmosRead);
  EXPECT_EQ(channelTouched, !p.identified.empty());

  const ChannelView channel = ViewChannel(r);
  EXPECT_EQ(channel.identified, p.identified);
  ASSERT_EQ(channel.reads.size(), p.directReads.size());
  for (size_t i = 0; i < p.directReads.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "direct read " << i);
    const Expected &want = p.directReads[i];
    const DirectRead &got = channel.reads[i];
    EXPECT_EQ(got.select, want.select);
    EXPECT_EQ(got.sector, want.sector);
    if (!want.ok) {
      EXPECT_TRUE(got.bytes.empty());
      continue;
    }
    const std::vector<uint8_t> medium = Pattern(SeedOf(want.select));
    const auto at = medium.begin() + long(want.sector - 1) * long(Sector);
    EXPECT_EQ(got.bytes, std::vector<uint8_t>(at, at + long(Sector)));
  }

  std::vector<uint8_t> reads, resets;
  for (const vpc::Entry &e : r.Calls(0x13, 0x02)) reads.push_back(e.in.dl());
  for (const vpc::Entry &e : r.Calls(0x13, 0x00)) resets.push_back(e.in.dl());
  EXPECT_EQ(reads, p.firmwareReads);
  EXPECT_EQ(resets, p.resets);
}

constexpr uint8_t A0 = ide::SelectFirst, B0 = ide::SelectSecond;

// 81h is probed first, then 80h; the census then scans 80h once more. An
// answering drive is read three times directly: sector 1, sector 1 for its
// partition table, sector 2.
INSTANTIATE_TEST_SUITE_P(
    Machines, Probe,
    testing::Values(
        ProbeCase{"BothAnswer",
                  nullptr,
                  {true, true},
                  {false, false},
                  2,
                  true,
                  true,
                  {B0, A0},
                  {{B0, 1, true},
                   {B0, 1, true},
                   {B0, 2, true},
                   {A0, 1, true},
                   {A0, 1, true},
                   {A0, 2, true},
                   {A0, 1, true}},
                  {0x81, 0x80, 0x81, 0x80},
                  {}},
        ProbeCase{"SkippedUnderDos10",
                  [](vpc::Config &c) { c.dosMajor = 10; },
                  {false, false},
                  {false, false},
                  0,
                  false,
                  false,
                  {},
                  {},
                  {},
                  {}},
        ProbeCase{"SkippedUnderWindowsEnhanced",
                  [](vpc::Config &c) { c.windowsAnswer = 0x03; },
                  {false, false},
                  {false, false},
                  2,
                  false,
                  false,
                  {},
                  {},
                  {0x81, 0x80, 0x80},
                  {}},
        ProbeCase{"SkippedOnAnXT",
                  [](vpc::Config &c) { c.modelByte = 0xFE; },
                  {false, false},
                  {false, false},
                  2,
                  false,
                  false,
                  {},
                  {},
                  {0x81, 0x80, 0x80},
                  {}},
        // 81h a drive of the firmware only: no CMOS type, nothing on the
        // channel.
        ProbeCase{"CmosF0With81hFirmwareOnly",
                  [](vpc::Config &c) {
                    c.hardDiskTypes = 0xF0;
                    c.ide[1].answer = vpc::IdeAnswer::Absent;
                  },
                  {true, false},
                  {false, true},
                  2,
                  true,
                  true,
                  {A0},
                  {{A0, 1, true}, {A0, 1, true}, {A0, 2, true}, {A0, 1, true}},
                  {0x81, 0x80, 0x81, 0x80},
                  {}},
        ProbeCase{"Cmos0F",
                  [](vpc::Config &c) { c.hardDiskTypes = 0x0F; },
                  {false, true},
                  {true, false},
                  2,
                  false,
                  true,
                  {B0},
                  {{B0, 1, true}, {B0, 1, true}, {B0, 2, true}},
                  {0x81, 0x80, 0x81, 0x80, 0x80},
                  {}},
        ProbeCase{"Cmos00",
                  [](vpc::Config &c) { c.hardDiskTypes = 0x00; },
                  {false, false},
                  {true, true},
                  2,
                  false,
                  true,
                  {},
                  {},
                  {0x81, 0x80, 0x81, 0x80, 0x80},
                  {}},
        // As in DOSBox: both drives typed, no controller: both identify
        // commands time out and each drive is reset.
        ProbeCase{"CmosFFWithoutController",
                  [](vpc::Config &c) {
                    c.hardDiskTypes = 0xFF;
                    c.ide[0].answer = vpc::IdeAnswer::Absent;
                    c.ide[1].answer = vpc::IdeAnswer::Absent;
                  },
                  {false, false},
                  {false, false},
                  2,
                  false,
                  true,
                  {B0, A0},
                  {},
                  {0x81, 0x80, 0x81, 0x80, 0x80},
                  {0x81, 0x80}},
        ProbeCase{"StatusStaysAt50hOn81h",
                  [](vpc::Config &c) {
                    c.ide[1].answer = vpc::IdeAnswer::NeverReady;
                  },
                  {true, false},
                  {false, false},
                  2,
                  true,
                  true,
                  {B0, A0},
                  {{A0, 1, true}, {A0, 1, true}, {A0, 2, true}, {A0, 1, true}},
                  {0x81, 0x80, 0x81, 0x80},
                  {0x81}},
        // 81h answers the identify command but its first sector is bad on
        // both paths: each direct read waits out its bound and falls back
        // to the firmware, which fails too and resets the drive; the
        // direct path is then closed for sector 2.
        ProbeCase{
            "Unreadable81hTyped",
            [](vpc::Config &c) {
              c.drives[1].faults = {vpc::AlwaysFails({0, 0, 1})};
            },
            {true, true},
            {false, false},
            1,
            true,
            true,
            {B0, A0},
            {{B0, 1, false},
             {B0, 1, false},
             {A0, 1, true},
             {A0, 1, true},
             {A0, 2, true},
             {A0, 1, true}},
            {0x81, 0x81, 0x80, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x80},
            {0x81, 0x81}}),
    [](const testing::TestParamInfo<ProbeCase> &info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace disk_test
