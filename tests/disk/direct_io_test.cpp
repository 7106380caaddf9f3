// The direct step of DiskIO, DirectDiskIO and the partition-table scan,
// called directly on a virtual PC booted in this process, with the flags
// the probe would have left set by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "console/environment.h"
#include "disk/boot_signature.h"
#include "disk/direct_disk_io.h"
#include "disk/disk_state.h"
#include "disk/machine/pc_facts.h"
#include "disk/scan_partition_table.h"
#include "disk/sector_io.h"
#include "tests/harness/harness.h"
#include "vpc/clock.h"

namespace {

namespace ide = pc::ide;
using Kind = vpc::Entry::Kind;

constexpr size_t Sector = 512;

// The second term sets neighbouring sectors apart. 512 x 13 is a multiple of 256, so without it
// each sector would hold the same bytes. With seed 80h, sector 0 starts with 80h and sector 1 with
// 85h, so a read of the wrong sector shows.
std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
  std::vector<uint8_t> v(bytes);
  for (size_t i = 0; i < bytes; ++i)
    v[i] = uint8_t(i * 13 + i / Sector * 5 + seed);
  return v;
}

// There is no SetUp: each test calls Boot itself, because the configuration differs from test to
// test and has to be complete before the machine is made.
class Direct : public testing::Test {
 protected:
  // adjust runs after the drives are in place, so drives[0] is 80h, drives[1] is 81h and drives[2]
  // the floppy. Each hard disk has 4 x 2 x 3 = 24 sectors, filled with the drive number as seed,
  // so data from the wrong drive is noticed as well.
  void Boot(const std::function<void(vpc::Config &)> &adjust = nullptr) {
    vpc::Config config;
    for (uint8_t n : {0x80, 0x81}) {
      vpc::DriveConfig d = vpc::HardDrive(n, 4, 2, 3);
      d.store = store::MakeMemoryStore(Pattern(4 * 2 * 3 * Sector, n));
      config.drives.push_back(d);
    }
    config.drives.push_back(vpc::FloppyDrive(0x00, vpc::Floppy1440K));
    if (adjust) adjust(config);
    machine_ = std::make_unique<harness::Machine>(config);
    ASSERT_EQ(machine_->bootError(), "");
    // These flags are globals of the test process and keep what the previous test left in them.
    // Boot opens every condition of the direct path, and a test then closes the one it is about.
    console::RunningUnderNT = false;
    disk::ATClassMachine = true;
    disk::IDEPresent[0] = disk::IDEPresent[1] = true;
    disk::BiosOnlyDrive[0] = disk::BiosOnlyDrive[1] = false;
    disk::DirectIOAllowed = true;
    disk::ActivePartitionFound = false;
    disk::PlaceSectorBuffer();
    // Comes last, so that the counts of firmware calls and port accesses start at zero with the
    // test's own transfer.
    machine_->traffic().Clear();
  }
  void TearDown() override { machine_.reset(); }

  // Reads the drive's store itself, by neither the firmware nor the ports. lba counts from 0, so
  // sector n of cylinder 0, head 0 is lba n - 1. The store's Read gives a false value on success.
  std::vector<uint8_t> Medium(uint8_t drive, size_t lba) {
    std::vector<uint8_t> bytes(Sector);
    EXPECT_FALSE(
        vpc::DriveStore(drive)->Read(lba * Sector, bytes.data(), Sector));
    return bytes;
  }
  void PutMedium(uint8_t drive, size_t lba, const std::vector<uint8_t> &b) {
    ASSERT_FALSE(vpc::DriveStore(drive)->Write(lba * Sector, b.data(), Sector));
  }
  std::vector<uint8_t> Buffer() {
    return std::vector<uint8_t>(disk::SectorBuffer,
                                disk::SectorBuffer + Sector);
  }
  // Counts the calls of INT 13h by function: 00h is the reset, 02h the read, 03h the write. A
  // direct transfer adds nothing here.
  size_t Firmware(uint8_t ah) {
    return machine_->traffic().Calls(0x13, ah).size();
  }
  // Commands written to the channel, in order.
  std::vector<uint16_t> Commands() {
    // An ATA channel has its command and status registers at the same port, so reads of that port
    // are status polls and only the writes are commands.
    std::vector<uint16_t> c;
    for (const vpc::Entry &e : machine_->traffic().Ports(ide::Command))
      if (e.kind == Kind::PortOut) c.push_back(e.value);
    return c;
  }

  std::unique_ptr<harness::Machine> machine_;
};

TEST_F(Direct, ReadOfCylinder0Head0GoesThroughThePorts) {
  Boot();
  // Covers both letter cases of the operation, both drives, and the first and last sector of the
  // three-sector track.
  for (char op : {'R', 'r'}) {
    for (uint8_t drive : {0x80, 0x81}) {
      for (uint16_t sector : {1, 3}) {
        machine_->traffic().Clear();
        // Without this fill, bytes left from an earlier transfer could pass for the result of this
        // one.
        std::memset(disk::SectorBuffer, 0xEE, Sector);
        disk::DiskIO(op, drive, 0, 0, sector, 1);
        EXPECT_TRUE(disk::DiskOK);
        EXPECT_EQ(Buffer(), Medium(drive, sector - 1));
        EXPECT_EQ(Firmware(0x02), 0u);
        EXPECT_EQ(Commands(), std::vector<uint16_t>{ide::CmdRead});
        EXPECT_TRUE(disk::DirectIOAllowed);
      }
    }
  }
}

// The task registers in their order, each value as the drive, head,
// cylinder, sector and count make it.
TEST_F(Direct, TaskRegistersAreWrittenInOrder) {
  Boot();
  disk::DirectDiskIO('R', 0x81, 0, 0, 2, 1);
  // Takes in the writes to all ports, so an additional write fails the comparison just as a
  // missing or misplaced one does.
  std::vector<std::pair<uint16_t, uint16_t>> writes;
  for (const vpc::Entry &e : machine_->traffic().entries)
    if (e.kind == Kind::PortOut) writes.push_back({e.port, e.value});
  // B0h is A0h, the register's customary fixed bits, plus 10h for the second drive (81h) plus head
  // 0. The command has to come last: writing it starts the transfer with whatever the other
  // registers hold.
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {
      {ide::DriveHead, 0xB0}, {ide::SectorCount, 1},
      {ide::SectorNumber, 2}, {ide::CylinderLow, 0},
      {ide::CylinderHigh, 0}, {ide::Command, ide::CmdRead}};
  EXPECT_EQ(writes, expected);
  EXPECT_TRUE(disk::DiskOK);
}

// One reason for the direct path to be closed. set changes a flag after Boot; where it is null,
// the address alone (head, cylinder or floppy) rules the path out.
struct Closed {
  const char *name;
  void (*set)();
  uint8_t drive;
  uint16_t head, cylinder;
};

class DirectPathClosed : public Direct,
                         public testing::WithParamInterface<Closed> {};

TEST_P(DirectPathClosed, TransferGoesToTheFirmware) {
  Boot();
  const Closed &p = GetParam();
  if (p.set) p.set();
  disk::DiskIO('R', p.drive, p.head, p.cylinder, 1, 1);
  EXPECT_TRUE(disk::DiskOK);
  EXPECT_EQ(Firmware(0x02), 1u);
  // Looks at reads and writes alike, so the command port must not have been touched at all.
  EXPECT_TRUE(machine_->traffic().Ports(ide::Command).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, DirectPathClosed,
    testing::Values(
        Closed{"NotAllowed", [] { disk::DirectIOAllowed = false; }, 0x80, 0, 0},
        Closed{"NotOnTheChannel", [] { disk::IDEPresent[1] = false; }, 0x81, 0,
               0},
        Closed{"FirmwareOnly", [] { disk::BiosOnlyDrive[0] = true; }, 0x80, 0,
               0},
        Closed{"NotAT", [] { disk::ATClassMachine = false; }, 0x80, 0, 0},
        Closed{"Head1", nullptr, 0x80, 1, 0},
        Closed{"Cylinder1", nullptr, 0x81, 0, 1},
        Closed{"Floppy", nullptr, 0x00, 0, 0}),
    [](const testing::TestParamInfo<Closed> &info) {
      return std::string(info.param.name);
    });

// A direct read that fails closes the direct path; the firmware reads the
// sector at once, and later transfers stay with the firmware.
struct Fallback {
  const char *name;
  std::function<void(vpc::Config &)> adjust;
  uint64_t atLeastMs;  // the bound waited out before the fallback
};

class DirectFallback : public Direct,
                       public testing::WithParamInterface<Fallback> {};

TEST_P(DirectFallback, FirmwareReadsTheSectorAndThePathCloses) {
  Boot(GetParam().adjust);
  // The time is taken around the first transfer only. The limits, 5000 to below 5200 ms, leave
  // room for a single wait of five seconds; two such waits in a row would fail.
  const uint64_t start = vpc::NowMs();
  disk::DiskIO('R', 0x80, 0, 0, 1, 1);
  const uint64_t waited = vpc::NowMs() - start;
  EXPECT_TRUE(disk::DiskOK);
  EXPECT_EQ(Buffer(), Medium(0x80, 0));
  EXPECT_FALSE(disk::DirectIOAllowed);
  EXPECT_EQ(Firmware(0x02), 1u);
  EXPECT_EQ(Firmware(0x00), 0u);  // the firmware read worked: no reset
  EXPECT_GE(waited, GetParam().atLeastMs);
  EXPECT_LT(waited, 5000u + 200u);
  // The second read raises the firmware's count to 2 while the commands stay at 1: the closed path
  // is not tried again, and its wait is not repeated.
  disk::DiskIO('R', 0x80, 0, 0, 2, 1);
  EXPECT_EQ(Firmware(0x02), 2u);
  EXPECT_EQ(Commands().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DirectFallback,
    testing::Values(
        // A medium error on the first attempt only: the channel's, and the
        // firmware's attempt after it succeeds.
        Fallback{"MediumError",
                 [](vpc::Config &c) {
                   // The fault belongs to the drive, so the channel and the firmware draw on the
                   // same count of failing attempts. The full 5000 ms are expected here too: an
                   // error does not cut the wait short.
                   c.drives[0].faults = {vpc::FailsFirst({0, 0, 1}, 1)};
                 },
                 5000},
        Fallback{"StatusStaysAt50h",
                 [](vpc::Config &c) {
                   c.ide[0].answer = vpc::IdeAnswer::NeverReady;
                 },
                 5000},
        Fallback{"StatusStaysBusy",
                 [](vpc::Config &c) {
                   c.ide[0].answer = vpc::IdeAnswer::NeverReady;
                   c.ide[0].stuckStatus = ide::StatusBusy;
                 },
                 5000},
        Fallback{
            "NothingOnTheChannel",
            [](vpc::Config &c) { c.ide[0].answer = vpc::IdeAnswer::Absent; },
            5000}),
    [](const testing::TestParamInfo<Fallback> &info) {
      return std::string(info.param.name);
    });

TEST_F(Direct, SlowDriveIsWaitedFor) {
  // The drive becomes ready only after 500 reads, which must not be taken for a failure: the path
  // stays open and the firmware is not called.
  Boot([](vpc::Config &c) { c.ide[1].readyAfterReads = 500; });
  disk::DiskIO('R', 0x81, 0, 0, 1, 1);
  EXPECT_TRUE(disk::DiskOK);
  EXPECT_TRUE(disk::DirectIOAllowed);
  EXPECT_EQ(Buffer(), Medium(0x81, 0));
  EXPECT_EQ(Firmware(0x02), 0u);
}

TEST_F(Direct, FailedReadLeavesZerosWhenTheFirmwareFailsToo) {
  Boot([](vpc::Config &c) {
    c.drives[1].faults = {vpc::AlwaysFails({0, 0, 1})};
  });
  // The buffer starts as EEh, so the zeros expected below must have been written during the failed
  // transfer.
  std::memset(disk::SectorBuffer, 0xEE, Sector);
  disk::DiskIO('R', 0x81, 0, 0, 1, 1);
  EXPECT_FALSE(disk::DiskOK);
  EXPECT_EQ(Buffer(), std::vector<uint8_t>(Sector, 0));
  // The firmware reads twice and resets once. The direct attempt before them is no INT 13h call
  // and is not counted.
  EXPECT_EQ(Firmware(0x02), 2u);
  EXPECT_EQ(Firmware(0x00), 1u);
}

// After the last word of a direct write the drive stays busy for a while;
// the write waits for it, so the next command is taken.
TEST_F(Direct, WriteWaitsTillTheDriveIsDoneSoTheNextCommandIsTaken) {
  Boot([](vpc::Config &c) { c.ide[0].busyAfterWrite = 200; });
  const std::vector<uint8_t> data = Pattern(Sector, 0x5A);
  std::memcpy(disk::SectorBuffer, data.data(), Sector);
  disk::DiskIO('w', 0x80, 0, 0, 2, 1);
  EXPECT_TRUE(disk::DiskOK);
  EXPECT_EQ(Buffer(), data);  // a write leaves the buffer alone
  EXPECT_EQ(Medium(0x80, 1), data);
  EXPECT_EQ(Firmware(0x03), 0u);
  // Reads another sector than the one just written, so the data in the buffer cannot be left over
  // from the write.
  disk::DiskIO('R', 0x80, 0, 0, 3, 1);
  EXPECT_TRUE(disk::DiskOK);
  EXPECT_TRUE(disk::DirectIOAllowed);
  EXPECT_EQ(Buffer(), Medium(0x80, 2));
  EXPECT_EQ(Firmware(0x02), 0u);
  // The outer parentheses keep the comma between the braces from splitting the macro's arguments.
  EXPECT_EQ(Commands(), (std::vector<uint16_t>{ide::CmdWrite, ide::CmdRead}));
  // Between the last data word and the read command: busy, then idle.
  const std::vector<vpc::Entry> &t = machine_->traffic().entries;
  // The loop starts at the beginning of the traffic and ends at the read command. Exactly 200
  // therefore means that each busy status set by busyAfterWrite was polled before that command,
  // and that none was seen ahead of the data.
  size_t busy = 0;
  bool idleSeen = false;
  for (const vpc::Entry &e : t) {
    if (e.kind == Kind::PortOut && e.port == ide::Command &&
        e.value == ide::CmdRead)
      break;
    if (e.kind == Kind::PortIn && e.port == ide::Status) {
      if (e.value == ide::StatusBusy) ++busy;
      if (e.value == ide::StatusIdle) idleSeen = true;
    }
  }
  EXPECT_EQ(busy, 200u);
  EXPECT_TRUE(idleSeen);
}

// A direct write that fails is no success: the firmware's write follows.
struct WriteFailure {
  const char *name;
  std::function<void(vpc::Config &)> adjust;
  // A full sector is 512 / 2 = 256 words; 0 means that the drive never asked for data, so none was
  // sent.
  size_t words;  // data words the channel took
};

class DirectWriteFails : public Direct,
                         public testing::WithParamInterface<WriteFailure> {};

TEST_P(DirectWriteFails, FirmwareWritesTheSectorInstead) {
  Boot(GetParam().adjust);
  const std::vector<uint8_t> data = Pattern(Sector, 0xA5);
  std::memcpy(disk::SectorBuffer, data.data(), Sector);
  disk::DiskIO('W', 0x81, 0, 0, 1, 1);
  EXPECT_TRUE(disk::DiskOK);
  EXPECT_FALSE(disk::DirectIOAllowed);
  EXPECT_EQ(Firmware(0x03), 1u);
  EXPECT_EQ(Medium(0x81, 0), data);
  // The comparison counts as 1 for a write and 0 for a read of the data port.
  size_t words = 0;
  for (const vpc::Entry &e : machine_->traffic().Ports(ide::Data))
    words += e.kind == Kind::PortOut;
  EXPECT_EQ(words, GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DirectWriteFails,
    testing::Values(
        WriteFailure{
            "StaysBusy",
            [](vpc::Config &c) { c.ide[1].busyAfterWrite = 100'000'000; }, 256},
        WriteFailure{"NeverAsksForData",
                     [](vpc::Config &c) {
                       c.ide[1].answer = vpc::IdeAnswer::NeverReady;
                     },
                     0},
        // The drive takes the data, then reports the write
        // failed (51h); the firmware's attempt after it works.
        WriteFailure{"ErrorAfterItsData",
                     [](vpc::Config &c) {
                       // Limited to one failing attempt, the fault is used up by the direct write,
                       // and the firmware's write to the same sector succeeds.
                       vpc::Fault once = vpc::FailsWrites({0, 0, 1});
                       once.failingAttempts = 1;
                       c.drives[1].faults = {once};
                     },
                     256}),
    [](const testing::TestParamInfo<WriteFailure> &info) {
      return std::string(info.param.name);
    });

struct Table {
  const char *name;
  bool signature;
  uint8_t indicators[4];
  bool direct;  // IDEPresent for 80h
  bool active;
};

class PartitionScan : public Direct,
                      public testing::WithParamInterface<Table> {};

TEST_P(PartitionScan, FindsTheActiveEntryOfASignedTable) {
  Boot();
  const Table &p = GetParam();
  std::vector<uint8_t> first = Pattern(Sector, 9);
  // Only the first byte of each of the four entries is set; the rest of the sector keeps the
  // pattern.
  for (int e = 0; e < 4; ++e)
    first[pc::mbr::PartitionTable + e * pc::mbr::EntrySize] = p.indicators[e];
  // 54h differs from the signature's 55h in one bit, so a check of the last byte, AAh, alone would
  // wrongly accept the table.
  first[510] = p.signature ? 0x55 : 0x54;
  first[511] = 0xAA;
  PutMedium(0x80, 0, first);
  disk::IDEPresent[0] = p.direct;
  // Starts closed, so in the direct cases the scan itself has to open the path.
  disk::DirectIOAllowed = false;
  // Starts as the opposite of the expected result, so a scan that leaves the flag untouched fails
  // in either case.
  disk::ActivePartitionFound = !p.active;
  disk::ScanPartitionTable(0x80);
  EXPECT_EQ(disk::ActivePartitionFound, p.active);
  EXPECT_EQ(disk::HasBootSignature(), p.signature);
  EXPECT_EQ(Buffer(), first);
  EXPECT_EQ(disk::DirectIOAllowed, p.direct);  // the scan leaves it set
  EXPECT_EQ(Firmware(0x02), p.direct ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PartitionScan,
    testing::Values(
        Table{"ActiveFirst", true, {0x80, 0, 0, 0}, true, true},
        Table{"ActiveLast", true, {0, 0, 0, 0x80}, true, true},
        Table{"ActiveByFirmware", true, {0, 0x80, 0, 0}, false, true},
        Table{"Indicator81h", true, {0x81, 0x81, 0, 0}, true, false},
        Table{"Indicator00h", true, {0, 0, 0, 0}, false, false},
        Table{"NoSignature", false, {0x80, 0x80, 0x80, 0x80}, true, false},
        Table{"NoSignatureByFirmware", false, {0x80, 0, 0, 0}, false, false}),
    [](const testing::TestParamInfo<Table> &info) {
      return std::string(info.param.name);
    });

TEST_F(Direct, ScanOfAnUnreadableSectorFindsNothing) {
  Boot([](vpc::Config &c) {
    c.drives[0].faults = {vpc::AlwaysFails({0, 0, 1})};
  });
  // Off the channel, the drive is read by the firmware alone. The flag set next must be cleared
  // even though no table could be read.
  disk::IDEPresent[0] = false;
  disk::ActivePartitionFound = true;
  disk::ScanPartitionTable(0x80);
  EXPECT_FALSE(disk::ActivePartitionFound);
  EXPECT_FALSE(disk::DiskOK);
}

}  // namespace
