// Interrupt 13h on the virtual PC: transfers, geometry queries, media and
// faults, each case on a freshly booted machine through the seam.
#include "vpc/disk_firmware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "disk/machine/machine.h"
#include "tests/harness/harness.h"
#include "vpc/memory.h"

namespace {

constexpr size_t Sector = 512;

uint16_t PackCx(uint16_t cylinder, uint8_t sector) {
  return uint16_t((cylinder & 0xFF) << 8 | (cylinder >> 8) << 6 | sector);
}

// A medium whose every byte tells its offset apart from its neighbours'.
std::vector<uint8_t> Pattern(size_t bytes) {
  std::vector<uint8_t> v(bytes);
  for (size_t i = 0; i < bytes; ++i) v[i] = uint8_t(i * 7 + i / Sector);
  return v;
}

// 80h: 10 x 4 x 17 with faults on cylinder 1; 81h: write-protected, its
// medium only 5 of its 10 cylinders; 82h: unformatted, 1000 x 16 x 63;
// 00h: 1.44M; 01h: 720K without a disk.
vpc::Config Machine() {
  vpc::Config c;
  vpc::DriveConfig d80 = vpc::HardDrive(0x80, 10, 4, 17);
  d80.store = store::MakeMemoryStore(Pattern(10 * 4 * 17 * Sector));
  d80.faults = {vpc::FailsFirst({1, 0, 1}, 2), vpc::AlwaysFails({1, 0, 2}),
                vpc::FailsWrites({1, 0, 3}),
                vpc::FailsAfterBytes({1, 0, 4}, 100),
                vpc::AlwaysFails({1, 0, 5})};
  d80.faults.back().status = 0x40;
  vpc::DriveConfig d81 = vpc::HardDrive(0x81, 10, 4, 17);
  d81.store = store::MakeMemoryStore(Pattern(5 * 4 * 17 * Sector));
  d81.media = vpc::Media::WriteProtected;
  vpc::DriveConfig d82 = vpc::HardDrive(0x82, 1000, 16, 63);
  d82.store = store::MakeMemoryStore(63 * Sector);
  d82.media = vpc::Media::Unformatted;
  vpc::DriveConfig f0 = vpc::FloppyDrive(0x00, vpc::Floppy1440K);
  f0.store = store::MakeMemoryStore(Pattern(80 * 2 * 18 * Sector));
  vpc::DriveConfig f1 = vpc::FloppyDrive(0x01, vpc::Floppy720K);
  f1.media = vpc::Media::Absent;
  c.drives = {d80, d81, d82, f0, f1};
  return c;
}

struct TransferCase {
  const char *name;
  uint8_t function;  // 02h read, 03h write
  uint8_t drive;
  uint16_t cylinder;
  uint8_t head, sector, count;
  uint8_t ah;         // expected status
  uint8_t al;         // expected sectors transferred
  size_t movedBytes;  // bytes that reach the buffer (read) or medium (write)
};

class Transfer : public testing::TestWithParam<TransferCase> {};

// A buffer at a 4 KiB host address: its offset on the virtual PC (the low
// 16 bits) then keeps four sectors within one 64 KiB block of physical
// memory, so that no floppy case meets the DMA boundary by chance.
struct alignas(4096) PageBuffer {
  std::array<uint8_t, 4 * Sector> bytes;
};

// The offset of a sector on a drive of h heads and s sectors.
size_t Offset(uint16_t c, uint8_t h, uint8_t s, uint8_t heads,
              uint8_t sectors) {
  return ((size_t(c) * heads + h) * sectors + s - 1) * Sector;
}

TEST_P(Transfer, GivesTheStatusAndMovesTheBytes) {
  const TransferCase &t = GetParam();
  const vpc::Config config = Machine();
  harness::Machine m(config);
  ASSERT_EQ(m.bootError(), "");
  const bool floppy = t.drive < 0x80;
  const std::vector<uint8_t> medium =
      Pattern((floppy ? 80 * 2 * 18 : 10 * 4 * 17) * Sector);
  const size_t at = floppy ? Offset(t.cylinder, t.head, t.sector, 2, 18)
                           : Offset(t.cylinder, t.head, t.sector, 4, 17);
  PageBuffer page;
  std::array<uint8_t, 4 *Sector> &buffer = page.bytes;
  buffer.fill(0xEE);
  const machine::Status s =
      machine::DiskTransfer(t.function, t.count, PackCx(t.cylinder, t.sector),
                            t.head, t.drive, buffer.data());
  EXPECT_EQ(s.ah, t.ah);
  EXPECT_EQ(s.carry, t.ah != 0);
  const auto calls = m.traffic().Calls(0x13, t.function);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].out.al(), t.al);
  EXPECT_EQ(calls[0].in.cx, PackCx(t.cylinder, t.sector));
  EXPECT_EQ(calls[0].in.dx, uint16_t(t.head << 8 | t.drive));

  if (t.function == 0x02) {
    for (size_t i = 0; i < buffer.size(); ++i) {
      const uint8_t expected = i < t.movedBytes ? medium[at + i] : 0xEE;
      ASSERT_EQ(buffer[i], expected) << "byte " << i;
    }
    return;
  }
  // A write: exactly movedBytes of the buffer reach the medium.
  store::BackingStore *store = vpc::DriveStore(t.drive);
  std::vector<uint8_t> after(4 * Sector);
  if (at + after.size() > store->Size()) after.resize(store->Size() - at);
  ASSERT_FALSE(store->Read(at, after.data(), after.size()));
  for (size_t i = 0; i < after.size(); ++i) {
    const uint8_t expected = i < t.movedBytes ? 0xEE : medium[at + i];
    ASSERT_EQ(after[i], expected) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Transfer,
    testing::Values(
        TransferCase{"ReadFirst", 0x02, 0x80, 0, 0, 1, 1, 0x00, 1, 512},
        TransferCase{"ReadLast", 0x02, 0x80, 9, 3, 17, 1, 0x00, 1, 512},
        TransferCase{"ReadAcrossHeads", 0x02, 0x80, 0, 0, 16, 3, 0x00, 3, 1536},
        TransferCase{"WriteOne", 0x03, 0x80, 2, 1, 5, 1, 0x00, 1, 512},
        TransferCase{"SectorZero", 0x02, 0x80, 0, 0, 0, 1, 0x04, 0, 0},
        TransferCase{"SectorAboveTrack", 0x02, 0x80, 0, 0, 18, 1, 0x04, 0, 0},
        TransferCase{"HeadAbove", 0x02, 0x80, 0, 4, 1, 1, 0x04, 0, 0},
        TransferCase{"CylinderBeyond", 0x02, 0x80, 10, 0, 1, 1, 0x04, 0, 0},
        TransferCase{"RunsOffTheDrive", 0x02, 0x80, 9, 3, 16, 3, 0x04, 2, 1024},
        TransferCase{"BeyondTheMedium", 0x02, 0x81, 5, 0, 1, 1, 0x04, 0, 0},
        TransferCase{"ProtectedRead", 0x02, 0x81, 4, 3, 17, 1, 0x00, 1, 512},
        TransferCase{"ProtectedWrite", 0x03, 0x81, 0, 0, 1, 1, 0x03, 0, 0},
        TransferCase{"Unformatted", 0x02, 0x82, 0, 0, 1, 1, 0x02, 0, 0},
        TransferCase{"NoSuchHardDrive", 0x02, 0x83, 0, 0, 1, 1, 0x01, 0, 0},
        TransferCase{"NoSuchFloppyDrive", 0x02, 0x02, 0, 0, 1, 1, 0x80, 0, 0},
        TransferCase{"NoFloppyInTheDrive", 0x02, 0x01, 0, 0, 1, 1, 0x80, 0, 0},
        TransferCase{"FloppyRead", 0x02, 0x00, 79, 1, 18, 1, 0x00, 1, 512},
        TransferCase{"FloppyHeadAbove", 0x02, 0x00, 0, 2, 1, 1, 0x04, 0, 0},
        TransferCase{"CountZero", 0x02, 0x80, 0, 0, 1, 0, 0x01, 0, 0},
        TransferCase{"FailingRead", 0x02, 0x80, 1, 0, 2, 1, 0x10, 0, 0},
        TransferCase{"FailingWrite", 0x03, 0x80, 1, 0, 2, 1, 0xCC, 0, 0},
        TransferCase{"WriteOnlyFaultReads", 0x02, 0x80, 1, 0, 3, 1, 0x00, 1,
                     512},
        TransferCase{"WriteOnlyFaultWrites", 0x03, 0x80, 1, 0, 3, 1, 0xCC, 0,
                     0},
        TransferCase{"PartialRead", 0x02, 0x80, 1, 0, 4, 1, 0x10, 0, 100},
        TransferCase{"PartialWrite", 0x03, 0x80, 1, 0, 4, 1, 0xCC, 0, 100},
        TransferCase{"FaultOwnStatus", 0x02, 0x80, 1, 0, 5, 1, 0x40, 0, 0},
        TransferCase{"FaultStopsAMultiSectorRead", 0x02, 0x80, 1, 0, 1, 3, 0x10,
                     0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Cylinders past 255: CL's bits 7-6 carry the cylinder's bits 9-8, so
// a decode that drops or misplaces them reaches another cylinder. 80h:
// 1024 x 2 x 2, every sector's first four bytes its own number.
struct HighCylinderCase {
  const char *name;
  uint8_t function;  // 02h read, 03h write
  uint16_t cylinder;
  uint8_t head, sector;
};

void PrintTo(const HighCylinderCase &c, std::ostream *os) {
  *os << c.name;
}

class HighCylinder : public testing::TestWithParam<HighCylinderCase> {};

TEST_P(HighCylinder, ReachesTheSectorTheRegistersName) {
  const HighCylinderCase &t = GetParam();
  constexpr uint16_t Cylinders = 1024;
  std::vector<uint8_t> medium(size_t(Cylinders) * 2 * 2 * Sector, 0x5A);
  for (size_t n = 0; n < medium.size() / Sector; ++n)
    std::memcpy(&medium[n * Sector], &n, 4);
  vpc::Config config;
  vpc::DriveConfig d80 = vpc::HardDrive(0x80, Cylinders, 2, 2);
  d80.store = store::MakeMemoryStore(medium);
  config.drives = {d80};
  harness::Machine m(config);
  ASSERT_EQ(m.bootError(), "");
  const size_t at = Offset(t.cylinder, t.head, t.sector, 2, 2);
  PageBuffer page;
  page.bytes.fill(0xEE);
  const machine::Status s =
      machine::DiskTransfer(t.function, 1, PackCx(t.cylinder, t.sector), t.head,
                            0x80, page.bytes.data());
  ASSERT_EQ(s.ah, 0x00);
  if (t.function == 0x02) {
    EXPECT_TRUE(std::equal(page.bytes.begin(), page.bytes.begin() + Sector,
                           medium.begin() + long(at)))
        << "read sector " << *reinterpret_cast<uint32_t *>(page.bytes.data())
        << ", not " << at / Sector;
    return;
  }
  // The write lands there, and not on the cylinder of the low 8 bits.
  std::vector<uint8_t> after(Sector);
  store::BackingStore *store = vpc::DriveStore(0x80);
  ASSERT_FALSE(store->Read(at, after.data(), Sector));
  EXPECT_EQ(after, std::vector<uint8_t>(Sector, 0xEE));
  const size_t low = Offset(t.cylinder & 0xFF, t.head, t.sector, 2, 2);
  ASSERT_FALSE(store->Read(low, after.data(), Sector));
  EXPECT_TRUE(
      std::equal(after.begin(), after.end(), medium.begin() + long(low)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HighCylinder,
    testing::Values(HighCylinderCase{"Read256", 0x02, 256, 0, 1},
                    HighCylinderCase{"Read513", 0x02, 513, 1, 2},
                    HighCylinderCase{"ReadLast1023", 0x02, 1023, 1, 2},
                    HighCylinderCase{"Write767", 0x03, 767, 0, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DiskFaults, FailingAttemptsThenSuccessAndAlwaysFailing) {
  harness::Machine m(Machine());
  std::vector<uint8_t> buffer(Sector);
  auto read = [&](uint8_t sector) {
    return machine::DiskTransfer(0x02, 1, PackCx(1, sector), 0, 0x80,
                                 buffer.data())
        .ah;
  };
  // (1,0,1) fails its first two attempts.
  EXPECT_EQ(read(1), 0x10);
  EXPECT_EQ(read(1), 0x10);
  EXPECT_EQ(read(1), 0x00);
  EXPECT_EQ(read(1), 0x00);
  // (1,0,2) fails every one.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(read(2), 0x10) << i;
}

TEST(DiskFaults, StatusIsKeptInTheFirmwareDataArea) {
  harness::Machine m(Machine());
  std::vector<uint8_t> buffer(Sector);
  machine::DiskTransfer(0x03, 1, PackCx(0, 1), 0, 0x81, buffer.data());
  EXPECT_EQ(machine::PeekByte(0x40, 0x74), 0x03);
  machine::DiskTransfer(0x02, 1, PackCx(0, 1), 0, 0x01, buffer.data());
  EXPECT_EQ(machine::PeekByte(0x40, 0x41), 0x80);
}

// A floppy buffer whose physical address range, ES x 16 + BX over AL
// sectors, runs across a 64 KiB boundary is refused before anything moves;
// hard drives move their data through ports and take any buffer.
struct BoundaryCase {
  const char *name;
  uint8_t function, drive;
  uint16_t es, bx;
  uint8_t count;
  uint8_t ah;  // expected status
};

class DmaBoundary : public testing::TestWithParam<BoundaryCase> {};

TEST_P(DmaBoundary, DecidesOnThePhysicalRange) {
  const BoundaryCase &b = GetParam();
  harness::Machine m(Machine());
  ASSERT_EQ(m.bootError(), "");
  store::BackingStore *store = vpc::DriveStore(b.drive);
  std::vector<uint8_t> before(b.count * Sector), after(b.count * Sector);
  ASSERT_FALSE(store->Read(0, before.data(), before.size()));
  std::vector<uint8_t> buffer(b.count * Sector, 0xEE);
  vpc::Regs r;
  r.ax = uint16_t(b.function << 8 | b.count);
  r.cx = PackCx(0, 1);
  r.dx = b.drive;
  r.es = b.es;
  r.bx = b.bx;
  vpc::Int13(r, buffer.data());
  EXPECT_EQ(r.ah(), b.ah);
  EXPECT_EQ(r.carry, b.ah != 0);
  EXPECT_EQ(r.al(), b.ah == 0 ? b.count : 0);
  EXPECT_EQ(machine::PeekByte(0x40, b.drive < 0x80 ? 0x41 : 0x74), b.ah);
  ASSERT_FALSE(store->Read(0, after.data(), after.size()));
  const bool moved = b.ah == 0;
  const bool untouched = buffer == std::vector<uint8_t>(buffer.size(), 0xEE);
  if (b.function == 0x02) {
    EXPECT_EQ(buffer == before, moved);
    EXPECT_EQ(untouched, !moved);
  } else if (b.function == 0x03) {
    EXPECT_EQ(after == buffer, moved);
    EXPECT_EQ(after == before, !moved);
  } else {  // a verify moves nothing either way
    EXPECT_TRUE(untouched);
    EXPECT_TRUE(after == before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DmaBoundary,
    testing::Values(
        // 2FF00h to 300FFh runs across 30000h; 21000h to 211FFh does not.
        BoundaryCase{"ReadAcross", 0x02, 0x00, 0x2000, 0xFF00, 1, 0x09},
        BoundaryCase{"ReadWithin", 0x02, 0x00, 0x2000, 0x1000, 1, 0x00},
        BoundaryCase{"WriteAcross", 0x03, 0x00, 0x2000, 0xFF00, 1, 0x09},
        BoundaryCase{"WriteWithin", 0x03, 0x00, 0x2000, 0x1000, 1, 0x00},
        // The same physical address through another segment.
        BoundaryCase{"SegmentDecidesToo", 0x02, 0x00, 0x2FF0, 0x0000, 1, 0x09},
        // Ending on the last byte below the boundary is within.
        BoundaryCase{"EndsAtTheBoundary", 0x02, 0x00, 0x2000, 0xFE00, 1, 0x00},
        BoundaryCase{"OneByteOver", 0x02, 0x00, 0x2000, 0xFE01, 1, 0x09},
        // Only the second of two sectors would cross: the whole is refused.
        BoundaryCase{"SecondSectorAcross", 0x02, 0x00, 0x2000, 0xFD00, 2, 0x09},
        BoundaryCase{"VerifyAcross", 0x04, 0x00, 0x2000, 0xFF00, 1, 0x09},
        BoundaryCase{"VerifyWithin", 0x04, 0x00, 0x2000, 0x1000, 2, 0x00},
        BoundaryCase{"HardDriveAcross", 0x02, 0x80, 0x2000, 0xFF00, 1, 0x00},
        BoundaryCase{"HardDriveWriteAcross", 0x03, 0x80, 0x2000, 0xFF00, 1,
                     0x00}),
    [](const auto &info) { return std::string(info.param.name); });

// A verify reads each sector as a read would, with its faults, and moves
// nothing; AL is the count verified before a failure.
TEST(DiskVerify, ReadsTheSectorsAndMovesNothing) {
  harness::Machine m(Machine());
  std::vector<uint8_t> buffer(4 * Sector, 0xEE);
  auto verify = [&](uint16_t cylinder, uint8_t head, uint8_t sector,
                    uint8_t count) {
    vpc::Regs r;
    r.ax = uint16_t(0x0400 | count);
    r.cx = PackCx(cylinder, sector);
    r.dx = uint16_t(head << 8 | 0x80);
    vpc::Int13(r, buffer.data());
    return r;
  };
  vpc::Regs r = verify(0, 0, 1, 3);
  EXPECT_EQ(r.ah(), 0x00);
  EXPECT_EQ(r.al(), 3);
  r = verify(1, 0, 1, 3);  // (1,0,1) fails its first two attempts
  EXPECT_EQ(r.ah(), 0x10);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), 0);
  r = verify(1, 0, 2, 1);  // (1,0,2) fails every one
  EXPECT_EQ(r.ah(), 0x10);
  r = verify(9, 3, 17, 2);  // runs off the drive's end
  EXPECT_EQ(r.ah(), 0x04);
  EXPECT_EQ(r.al(), 1);
  EXPECT_TRUE(buffer == std::vector<uint8_t>(buffer.size(), 0xEE));
}

TEST(DmaBoundary, AnEmptyFloppyDriveAnswersForTheMediumFirst) {
  harness::Machine m(Machine());
  std::vector<uint8_t> buffer(Sector);
  vpc::Regs r;
  r.ax = 0x0201;
  r.cx = PackCx(0, 1);
  r.dx = 0x0001;
  r.es = 0x2000;
  r.bx = 0xFF00;
  vpc::Int13(r, buffer.data());
  EXPECT_EQ(r.ah(), 0x80);
}

struct ParamsCase {
  const char *name;
  uint8_t drive;
  uint8_t ah;
  bool carry;
  uint8_t bl;
  uint16_t cx;
  uint8_t dh, dl;
};

class DriveParams : public testing::TestWithParam<ParamsCase> {};

TEST_P(DriveParams, ReportsTheGeometryOrLeavesTheRegisters) {
  const ParamsCase &p = GetParam();
  harness::Machine m(Machine());
  const machine::DriveParamsRegs r =
      machine::DiskGetParams(p.drive, 0x1234, 0x56);
  EXPECT_EQ(r.ah, p.ah);
  EXPECT_EQ(r.carry, p.carry);
  EXPECT_EQ(r.bl, p.bl);
  EXPECT_EQ(r.cx, p.cx);
  EXPECT_EQ(r.dh, p.dh);
  EXPECT_EQ(r.dl, p.dl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriveParams,
    testing::Values(
        // 9 cylinders-1, 17 sectors, 3 heads-1, three hard drives.
        ParamsCase{"HardDrive", 0x80, 0x00, false, 0x00, 0x0911, 3, 3},
        // 999 = 3E7h: CH E7h, CL bits 7-6 = 3, 63 sectors.
        ParamsCase{"CylinderHighBits", 0x82, 0x00, false, 0x00, 0xE7FF, 15, 3},
        ParamsCase{"Floppy144", 0x00, 0x00, false, 0x04, 0x4F12, 1, 2},
        // A drive without a disk still reports its type.
        ParamsCase{"EmptyFloppy720", 0x01, 0x00, false, 0x03, 0x4F09, 1, 2},
        ParamsCase{"NoSuchHardDrive", 0x83, 0x07, true, 0x00, 0x1234, 0x56,
                   0x83},
        ParamsCase{"NoSuchFloppy", 0x02, 0x07, true, 0x00, 0x1234, 0x56, 0x02}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DiskReset, AnswersForDrivesThatExist) {
  harness::Machine m(Machine());
  EXPECT_EQ(machine::DiskReset(0x80).ah, 0x00);
  EXPECT_FALSE(machine::DiskReset(0x00).carry);
  const machine::Status missing = machine::DiskReset(0x83);
  EXPECT_EQ(missing.ah, 0x01);
  EXPECT_TRUE(missing.carry);
}

}  // namespace
