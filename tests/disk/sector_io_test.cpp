// Sector transfers and the geometry query, called directly on a virtual PC
// booted in this process: the firmware traffic, DiskOK and SectorBuffer.
#include "disk/sector_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "console/environment.h"
#include "disk/disk_state.h"
#include "runtime/runtime.h"
#include "tests/harness/harness.h"
#include "vpc/memory.h"

namespace {

const vpc::Geometry Drive{1024, 16, 63};

// Sector (c, h, s) of the pattern medium: every byte says where it is.
uint8_t PatternByte(size_t offset) {
  return uint8_t(offset / 512 * 7 + offset);
}

class SectorIO : public testing::Test {
 protected:
  void Boot(std::vector<vpc::Fault> faults80 = {},
            uint16_t loadSegment = vpc::Config{}.loadSegment) {
    vpc::Config config;
    config.loadSegment = loadSegment;
    vpc::DriveConfig d80 = vpc::HardDrive(0x80, 4, 2, 3);
    std::vector<uint8_t> bytes(4 * 2 * 3 * 512);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternByte(i);
    d80.store = store::MakeMemoryStore(bytes);
    d80.faults = std::move(faults80);
    // 81h reports a large geometry over a small medium: enough to see the
    // registers of any address, without half a gigabyte of memory.
    vpc::DriveConfig d81 =
        vpc::HardDrive(0x81, Drive.cylinders, Drive.heads, Drive.sectors);
    d81.store = store::MakeMemoryStore(uint64_t(1) << 20);
    config.drives = {d80, d81, vpc::FloppyDrive(0x00, vpc::Floppy1440K)};
    machine_ = std::make_unique<harness::Machine>(config);
    ASSERT_EQ(machine_->bootError(), "");
    console::RunningUnderNT = false;
    disk::DirectIOAllowed = false;
    disk::PlaceSectorBuffer();
    machine_->traffic().Clear();
  }
  void TearDown() override { machine_.reset(); }

  std::vector<vpc::Entry> Disk(int ah = -1) {
    return machine_->traffic().Calls(0x13, ah);
  }
  std::vector<uint8_t> Ahs() {
    std::vector<uint8_t> ahs;
    for (const vpc::Entry &e : Disk()) ahs.push_back(e.ah());
    return ahs;
  }
  void FillBuffer(uint8_t value) {
    std::memset(disk::SectorBuffer, value, pc::SectorBytes);
  }
  bool BufferHolds(size_t lba) {
    for (size_t i = 0; i < 512; ++i)
      if (disk::SectorBuffer[i] != PatternByte(lba * 512 + i)) return false;
    return true;
  }
  bool BufferIs(uint8_t value) {
    for (uint16_t i = 0; i < pc::SectorBytes; ++i)
      if (disk::SectorBuffer[i] != value) return false;
    return true;
  }

  std::unique_ptr<harness::Machine> machine_;
};

TEST_F(SectorIO, GetDriveParamsDecodesTheRegisters) {
  Boot();
  disk::GetDriveParams(0x81);
  EXPECT_EQ(disk::CurCylinders, 1024);
  EXPECT_EQ(disk::CurHeads, 16);
  EXPECT_EQ(disk::CurSectors, 63);
  disk::GetDriveParams(0x80);
  EXPECT_EQ(disk::CurCylinders, 4);
  EXPECT_EQ(disk::CurHeads, 2);
  EXPECT_EQ(disk::CurSectors, 3);
  ASSERT_EQ(Disk(0x08).size(), 2u);
  EXPECT_EQ(Disk(0x08)[0].in.dl(), 0x81);
}

// CX = cylinder bits 7-0 in CH, bits 9-8 in CL bits 7-6, sector in CL 5-0.
struct Packing {
  uint16_t cylinder;
  uint16_t head, sector;
  uint16_t cx;
};

class CxPacking : public SectorIO,
                  public testing::WithParamInterface<Packing> {};

TEST_P(CxPacking, ReachesTheFirmwareAsStandardRegisters) {
  Boot();
  const Packing &p = GetParam();
  disk::DiskIO('R', 0x81, p.head, p.cylinder, p.sector, 1);
  const std::vector<vpc::Entry> reads = Disk(0x02);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads[0].in.cx, p.cx);
  EXPECT_EQ(reads[0].in.dh(), p.head);
  EXPECT_EQ(reads[0].in.dl(), 0x81);
  EXPECT_EQ(reads[0].in.al(), 1);
}

INSTANTIATE_TEST_SUITE_P(Addresses, CxPacking,
                         testing::Values(Packing{0, 0, 1, 0x0001},
                                         Packing{1, 5, 1, 0x0101},
                                         Packing{255, 15, 63, 0xFF3F},
                                         Packing{256, 0, 1, 0x0041},
                                         Packing{683, 7, 17, 0xAB91},
                                         Packing{1023, 15, 63, 0xFFFF}));

TEST_F(SectorIO, ReadLandsInTheBufferAndWriteTakesItFromThere) {
  Boot();
  disk::DiskIO('R', 0x80, 1, 2, 3, 1);  // LBA (2 * 2 + 1) * 3 + 2 = 17
  EXPECT_TRUE(disk::DiskOK);
  EXPECT_TRUE(BufferHolds(17));
  disk::DiskIO('W', 0x80, 0, 0, 1, 1);
  EXPECT_TRUE(disk::DiskOK);
  EXPECT_TRUE(BufferHolds(17));  // a write leaves the buffer alone
  disk::DiskIO('R', 0x80, 0, 0, 1, 1);
  EXPECT_TRUE(BufferHolds(17));
  EXPECT_EQ(Ahs(), (std::vector<uint8_t>{0x08, 0x02, 0x08, 0x03, 0x08, 0x02}));
}

TEST_F(SectorIO, TransfersAndQueriesDropAPendingFileError) {
  Boot();
  struct Step {
    const char *what;
    void (*run)();
    uint16_t left;
  };
  const Step steps[] = {
      {"DiskIO", [] { disk::DiskIO('R', 0x80, 0, 0, 1, 1); }, 0},
      {"refused DiskIO", [] { disk::DiskIO('R', 0x80, 9, 0, 1, 1); }, 0},
      {"BiosDiskIO", [] { disk::BiosDiskIO('W', 0x00, 0, 0, 1, 1); }, 0},
      {"GetDriveParams", [] { disk::GetDriveParams(0x81); }, 0},
      {"ResetDrive", [] { disk::ResetDrive(0x80); }, 6},
  };
  for (const Step &step : steps) {
    runtime::PendingFileError = 6;
    step.run();
    EXPECT_EQ(runtime::IoResult(), step.left) << step.what;
    EXPECT_EQ(runtime::PendingFileError, 0) << step.what;
  }
}

TEST_F(SectorIO, LowerCaseOpsAreTheSame) {
  Boot();
  disk::DiskIO('r', 0x80, 0, 0, 1, 1);
  EXPECT_TRUE(disk::DiskOK);
  disk::DiskIO('w', 0x80, 0, 0, 2, 1);
  EXPECT_TRUE(disk::DiskOK);
  disk::BiosDiskIO('r', 0x80, 0, 0, 1, 1);
  disk::BiosDiskIO('w', 0x80, 0, 0, 2, 1);
  EXPECT_EQ(Ahs(), (std::vector<uint8_t>{0x08, 0x02, 0x08, 0x03, 0x08, 0x02,
                                         0x08, 0x03}));
}

TEST_F(SectorIO, SecondAttemptSucceedsWithoutReset) {
  Boot({vpc::FailsFirst({0, 0, 2}, 1)});
  FillBuffer(0xAA);
  disk::DiskIO('R', 0x80, 0, 0, 2, 1);
  EXPECT_TRUE(disk::DiskOK);
  EXPECT_TRUE(BufferHolds(1));
  EXPECT_EQ(Ahs(), (std::vector<uint8_t>{0x08, 0x02, 0x02}));
}

TEST_F(SectorIO, FinalFailureGetsOneResetThroughDiskIOOnly) {
  Boot({vpc::AlwaysFails({1, 0, 1})});
  FillBuffer(0xAA);
  disk::DiskIO('R', 0x80, 0, 1, 1, 1);
  EXPECT_FALSE(disk::DiskOK);
  EXPECT_TRUE(BufferIs(0));  // cleared before the attempts
  EXPECT_EQ(Ahs(), (std::vector<uint8_t>{0x08, 0x02, 0x02, 0x00}));
  ASSERT_EQ(Disk(0x00).size(), 1u);
  EXPECT_EQ(Disk(0x00)[0].in.dl(), 0x80);

  machine_->traffic().Clear();
  FillBuffer(0xAA);
  disk::BiosDiskIO('R', 0x80, 0, 1, 1, 1);
  EXPECT_FALSE(disk::DiskOK);
  EXPECT_TRUE(BufferIs(0));
  EXPECT_EQ(Ahs(), (std::vector<uint8_t>{0x08, 0x02, 0x02}));
}

TEST_F(SectorIO, FailedWriteIsTriedTwiceThenReset) {
  Boot({vpc::FailsWrites({0, 1, 3})});
  FillBuffer(0x5C);
  disk::DiskIO('W', 0x80, 1, 0, 3, 1);
  EXPECT_FALSE(disk::DiskOK);
  EXPECT_TRUE(BufferIs(0x5C));
  EXPECT_EQ(Ahs(), (std::vector<uint8_t>{0x08, 0x03, 0x03, 0x00}));
  // The same sector still reads.
  disk::DiskIO('R', 0x80, 1, 0, 3, 1);
  EXPECT_TRUE(disk::DiskOK);
}

// The bounds test against the geometry of 80h (4 cylinders, 2 heads, 3
// sectors): the last sector passes, one beyond in any part is refused.
struct Bound {
  uint16_t head, cylinder, sector;
  bool reachesFirmware;
};

class BoundsTest : public SectorIO,
                   public testing::WithParamInterface<Bound> {};

TEST_P(BoundsTest, RefusesAddressesOutsideTheGeometry) {
  Boot();
  const Bound &p = GetParam();
  disk::DiskIO('R', 0x80, 0, 0, 1, 1);
  ASSERT_TRUE(BufferHolds(0));
  machine_->traffic().Clear();
  disk::DiskIO('R', 0x80, p.head, p.cylinder, p.sector, 1);
  if (p.reachesFirmware) {
    ASSERT_FALSE(Disk(0x02).empty());
    EXPECT_EQ(Disk(0x02)[0].in.cl() & 0x3F, p.sector);
    return;
  }
  EXPECT_FALSE(disk::DiskOK);
  EXPECT_EQ(Ahs(), std::vector<uint8_t>{0x08});  // the query, nothing else
  EXPECT_TRUE(BufferHolds(0));  // a refused read leaves the buffer alone
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BoundsTest,
    testing::Values(Bound{1, 3, 3, true}, Bound{2, 3, 3, false},
                    Bound{1, 4, 3, false}, Bound{1, 3, 4, false},
                    Bound{0xFFFF, 0, 1, false}, Bound{0, 0xFFFF, 1, false},
                    Bound{0, 0, 0, true}));

TEST_F(SectorIO, RunningUnderNTRefusesDrivesAboveOne) {
  Boot();
  console::RunningUnderNT = true;
  for (uint8_t drive : {uint8_t(0x80), uint8_t(0x81), uint8_t(0x02)}) {
    FillBuffer(0x33);
    disk::DiskIO('R', drive, 0, 0, 1, 1);
    EXPECT_FALSE(disk::DiskOK);
    disk::BiosDiskIO('W', drive, 0, 0, 1, 1);
    EXPECT_FALSE(disk::DiskOK);
    EXPECT_TRUE(BufferIs(0x33));
  }
  EXPECT_TRUE(Disk().empty());  // no query, no transfer, no reset

  // Floppy drives are neither refused nor bounds-tested.
  disk::DiskIO('R', 0x00, 0, 0, 1, 1);
  EXPECT_TRUE(disk::DiskOK);
  EXPECT_EQ(Ahs(), std::vector<uint8_t>{0x02});
}

// The load segment at which the byte at p lands on physical address
// physical, or up to 15 bytes above it.
uint16_t SegmentPutting(const void *p, uint32_t physical) {
  return uint16_t((physical - vpc::NearOffset(p) + 15) / 16);
}

// Wherever DOS loads the program, SectorBuffer lies within one 64 KiB block
// of physical memory, so a floppy transfer is never refused for its buffer.
struct Placement {
  const char *name;
  uint16_t roomOffset;  // the byte of SectorRoom put just below a boundary
  uint32_t physical;
  uint16_t bufferOffset;  // SectorBuffer's place in SectorRoom
};

class BufferPlacement : public SectorIO,
                        public testing::WithParamInterface<Placement> {};

TEST_P(BufferPlacement, KeepsFloppyTransfersWithinOneBlock) {
  const Placement &p = GetParam();
  const uint16_t segment =
      SegmentPutting(disk::SectorRoom + p.roomOffset, p.physical);
  Boot({}, segment);
  EXPECT_EQ(disk::SectorBuffer, disk::SectorRoom + p.bufferOffset);
  const uint32_t start =
      uint32_t(segment) * 16 + vpc::NearOffset(disk::SectorBuffer);
  EXPECT_EQ(start / 0x10000, (start + pc::SectorBytes - 1) / 0x10000);

  disk::DiskIO('R', 0x00, 0, 0, 1, 1);
  EXPECT_TRUE(disk::DiskOK);
  const std::vector<vpc::Entry> reads = Disk(0x02);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].out.ah(), 0x00);
  EXPECT_EQ(reads[0].in.es, segment);
  EXPECT_EQ(reads[0].in.bx, vpc::NearOffset(disk::SectorBuffer));
  FillBuffer(0x5A);
  disk::DiskIO('W', 0x00, 0, 0, 2, 1);
  EXPECT_TRUE(disk::DiskOK);
  EXPECT_EQ(Disk(0x03).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, BufferPlacement,
    testing::Values(
        // 100h bytes below 30000h: the first half would cross.
        Placement{"FirstHalfAcross", 0, 0x2FF00, 512},
        Placement{"SecondHalfAcross", 512, 0x2FF00, 0},
        Placement{"NeitherAcross", 0, 0x31000, 0}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
