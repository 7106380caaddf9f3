// The primary IDE channel and the CMOS hard-disk types on the virtual PC,
// driven through the port seam as a program would drive them.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "tests/harness/harness.h"

namespace {

namespace ide = pc::ide;
using machine::PortIn;
using machine::PortInWord;
using machine::PortOut;
using machine::PortOutWord;

constexpr size_t Sector = 512;
// 6 * 4 * 17 = 408 sectors, numbered 0 to 407. The three numbers differ, so swapping two of them
// shows up in the tests.
const vpc::Geometry G{6, 4, 17};

// The term i / Sector keeps neighbouring sectors apart: 512 * 5 is a multiple of 256, so without
// it the sectors would all be alike. With seed 1, sector 0 starts with 1 and sector 1 with 2. The
// pattern of sector starts repeats after 256 sectors.
std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
  std::vector<uint8_t> v(bytes);
  for (size_t i = 0; i < bytes; ++i) v[i] = uint8_t(i * 5 + i / Sector + seed);
  return v;
}

// Sectors count from 1, cylinders and heads from 0. The last sector, 5/3/17, gives (5 * 4 + 3) *
// 17 + 16 = 407.
size_t Lba(uint16_t c, uint8_t h, uint8_t s) {
  return (size_t(c) * G.heads + h) * G.sectors + s - 1;
}

// Lba of the first cylinder past the end, 6/0/1, is 408, which is the drive's sector count.
// Different seeds let a test notice when the wrong drive answers.
vpc::DriveConfig Drive(uint8_t number, uint8_t seed) {
  vpc::DriveConfig d = vpc::HardDrive(number, G.cylinders, G.heads, G.sectors);
  d.store =
      store::MakeMemoryStore(Pattern(Lba(G.cylinders, 0, 1) * Sector, seed));
  return d;
}

vpc::Config TwoDrives() {
  vpc::Config c;
  c.drives = {Drive(0x80, 1), Drive(0x81, 2)};
  return c;
}

// Task registers and the command, as the direct-access code writes them.
void Command(uint8_t select, uint8_t command, uint16_t c = 0, uint8_t h = 0,
             uint8_t s = 1, uint8_t count = 1) {
  // The head sits in the low bits of the select byte, so adding it is enough: head 2 on the second
  // drive gives B2h.
  PortOut(ide::DriveHead, uint8_t(select + h));
  PortOut(ide::SectorCount, count);
  PortOut(ide::SectorNumber, s);
  PortOut(ide::CylinderLow, uint8_t(c));
  PortOut(ide::CylinderHigh, uint8_t(c >> 8));
  // The command goes last, because writing it starts the device on what the other registers hold
  // by then.
  PortOut(ide::Command, command);
}

// Takes one whole sector, 256 words, low byte first. Reading all of them is what ends the sector's
// data phase, so some tests call it just for that and drop the bytes.
std::vector<uint8_t> ReadData() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 256; ++i) {
    const uint16_t w = PortInWord(ide::Data);
    bytes.push_back(uint8_t(w));
    bytes.push_back(uint8_t(w >> 8));
  }
  return bytes;
}

// Sends exactly one sector; the vector must hold at least 512 bytes, since its size is not
// checked.
void WriteData(const std::vector<uint8_t> &bytes) {
  for (size_t i = 0; i < Sector; i += 2)
    PortOutWord(ide::Data, uint16_t(bytes[i] | bytes[i + 1] << 8));
}

// Reads the drive's store directly, past the ports, so it gives an independent view of what the
// IDE side moved and leaves the task registers alone. It needs a machine already set up with that
// drive.
std::vector<uint8_t> Medium(uint8_t drive, size_t lba) {
  std::vector<uint8_t> bytes(Sector);
  EXPECT_FALSE(
      vpc::DriveStore(drive)->Read(lba * Sector, bytes.data(), Sector));
  return bytes;
}

TEST(Ide, IdentifyDescribesEachDrive) {
  harness::Machine m(TwoDrives());
  for (uint8_t select : {ide::SelectFirst, ide::SelectSecond}) {
    PortOut(ide::DriveHead, select);
    PortOut(ide::Command, ide::CmdIdentify);
    EXPECT_EQ(PortIn(ide::Status), ide::StatusDataReady);
    const std::vector<uint8_t> id = ReadData();
    // Word i lies in bytes 2i and 2i + 1, low byte first.
    auto word = [&id](int i) {
      return uint16_t(id[2 * i] | id[2 * i + 1] << 8);
    };
    EXPECT_EQ(word(1), G.cylinders);
    EXPECT_EQ(word(3), G.heads);
    EXPECT_EQ(word(6), G.sectors);
    // Word 60 is the low half of the sector total; 408 fits in it, so word 61 is not looked at.
    EXPECT_EQ(word(60), G.cylinders * G.heads * G.sectors);
    EXPECT_EQ(id[27 * 2 + 1], 'V');  // ATA strings: first character high
    EXPECT_EQ(id[27 * 2], 'I');
    // The 256 words are out, so the device has dropped its data request.
    EXPECT_EQ(PortIn(ide::Status), ide::StatusIdle);
  }
}

TEST(Ide, ReadsAndWritesTheFirmwaresDrives) {
  harness::Machine m(TwoDrives());
  struct Case {
    uint8_t select, drive;
    uint16_t c;
    uint8_t h, s;
  };
  // The sectors cover the start of both drives, the very last sector (407) and one from the
  // middle: 2/1/9 is (2 * 4 + 1) * 17 + 8 = 161.
  for (const Case &k : {Case{ide::SelectFirst, 0x80, 0, 0, 1},
                        Case{ide::SelectFirst, 0x80, 0, 0, 2},
                        Case{ide::SelectSecond, 0x81, 0, 0, 1},
                        Case{ide::SelectSecond, 0x81, 5, 3, 17},
                        Case{ide::SelectFirst, 0x80, 2, 1, 9}}) {
    SCOPED_TRACE(testing::Message() << int(k.drive) << " " << k.c << "/"
                                    << int(k.h) << "/" << int(k.s));
    const size_t lba = Lba(k.c, k.h, k.s);
    Command(k.select, ide::CmdRead, k.c, k.h, k.s);
    ASSERT_EQ(PortIn(ide::Status), ide::StatusDataReady);
    // Compared with the medium as it is now, before the write below changes it.
    EXPECT_EQ(ReadData(), Medium(k.drive, lba));
    EXPECT_EQ(PortIn(ide::Status), ide::StatusIdle);

    // The seed makes the new data differ from what the sector held, so a write that did nothing
    // would fail the comparison.
    const std::vector<uint8_t> data = Pattern(Sector, uint8_t(0x40 + k.s));
    Command(k.select, ide::CmdWrite, k.c, k.h, k.s);
    ASSERT_EQ(PortIn(ide::Status), ide::StatusDataReady);
    WriteData(data);
    EXPECT_EQ(PortIn(ide::Status), ide::StatusIdle);
    EXPECT_EQ(Medium(k.drive, lba), data);
  }
  // Neighbours of the written sectors are untouched.
  const std::vector<uint8_t> original =
      Pattern(Lba(G.cylinders, 0, 1) * Sector, 1);
  // Sector 0/0/3 comes right after the two written at the start of 80h. Its bytes, 1024 to 1535,
  // must still be those of seed 1.
  EXPECT_EQ(Medium(0x80, Lba(0, 0, 3)),
            std::vector<uint8_t>(original.begin() + 2 * Sector,
                                 original.begin() + 3 * Sector));
}

TEST(Ide, TwoSectorCommandMovesBothInOrder) {
  harness::Machine m(TwoDrives());
  // Sector 17 ends the track at sector number 16, counted from 0; the second sector is 0/1/1,
  // number 17.
  Command(ide::SelectFirst, ide::CmdRead, 0, 0, 17, 2);  // wraps to head 1
  ASSERT_EQ(PortIn(ide::Status), ide::StatusDataReady);
  EXPECT_EQ(ReadData(), Medium(0x80, Lba(0, 0, 17)));
  // The device asks for data again between the two sectors, and goes idle after the second.
  ASSERT_EQ(PortIn(ide::Status), ide::StatusDataReady);
  EXPECT_EQ(ReadData(), Medium(0x80, Lba(0, 1, 1)));
  EXPECT_EQ(PortIn(ide::Status), ide::StatusIdle);
}

TEST(Ide, RefusedCommandsSetErrorAndMoveNothing) {
  vpc::Config config = TwoDrives();
  // The fault belongs to 80h, the drive the cases below select.
  config.drives[0].faults = {vpc::AlwaysFails({0, 0, 3})};
  harness::Machine m(config);
  struct Case {
    const char *what;
    uint8_t command;
    uint16_t c;
    uint8_t h, s;
    uint8_t error;
  } cases[] = {
      {"sector 0", ide::CmdRead, 0, 0, 0, ide::ErrorIdNotFound},
      {"sector past the track", ide::CmdRead, 0, 0, 18, ide::ErrorIdNotFound},
      {"head past the drive", ide::CmdWrite, 0, 4, 1, ide::ErrorIdNotFound},
      {"cylinder past the drive", ide::CmdRead, 6, 0, 1, ide::ErrorIdNotFound},
      {"bad sector", ide::CmdRead, 0, 0, 3, ide::ErrorUncorrectable},
      {"unknown command", 0x91, 0, 0, 1, ide::ErrorAborted},
  };
  // This read succeeds although 0/0/3 always fails through the ports, because the fault is set on
  // the drive and not in its store.
  const std::vector<uint8_t> before = Medium(0x80, Lba(0, 0, 3));
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Command(ide::SelectFirst, k.command, k.c, k.h, k.s);
    // Idle plus the error bit, without a data request: the command is over at once, even for the
    // write.
    EXPECT_EQ(PortIn(ide::Status), ide::StatusIdle | ide::StatusError);
    EXPECT_EQ(PortIn(ide::Error), k.error);
    // A present device with nothing to hand over gives 0 here, where a floating bus would give
    // FFFFh.
    EXPECT_EQ(PortInWord(ide::Data), 0);  // no data phase
  }
  EXPECT_EQ(Medium(0x80, Lba(0, 0, 3)), before);
}

// A drive finds a bad sector it writes once the data came in.
TEST(Ide, BadSectorWrittenFailsAfterItsData) {
  vpc::Config config = TwoDrives();
  config.drives[1].faults = {vpc::FailsWrites({0, 0, 3})};
  harness::Machine m(config);
  const std::vector<uint8_t> before = Medium(0x81, Lba(0, 0, 3));
  Command(ide::SelectSecond, ide::CmdWrite, 0, 0, 3);
  // The write is accepted like a good one; the fault does not show until all 256 words are in.
  ASSERT_EQ(PortIn(ide::Status), ide::StatusDataReady);
  WriteData(Pattern(Sector, 0x77));
  EXPECT_EQ(PortIn(ide::Status), ide::StatusIdle | ide::StatusError);
  EXPECT_EQ(PortIn(ide::Error), ide::ErrorUncorrectable);
  EXPECT_EQ(Medium(0x81, Lba(0, 0, 3)), before);
}

TEST(Ide, AbsentDeviceOrDriveLeavesTheBusFloating) {
  vpc::Config config = TwoDrives();
  // Two ways to have no device: the first drive exists for the firmware but its IDE side is
  // absent, the second is not configured at all. Both must read the same.
  config.ide[0].answer = vpc::IdeAnswer::Absent;
  config.drives.pop_back();  // no drive 81h at all
  harness::Machine m(config);
  for (uint8_t select : {ide::SelectFirst, ide::SelectSecond}) {
    Command(select, ide::CmdIdentify);
    // Runs over the task registers from Error up to Status; the data port is read as a word on its
    // own below.
    for (uint16_t port = ide::Error; port <= ide::Status; ++port)
      EXPECT_EQ(PortIn(port), 0xFF) << std::hex << port;
    EXPECT_EQ(PortInWord(ide::Data), 0xFFFF);
  }
}

TEST(Ide, NeverReadyDeviceAnswersItsFirstCommandsThenSticks) {
  vpc::Config config = TwoDrives();
  config.ide[1].answer = vpc::IdeAnswer::NeverReady;
  // One command is answered normally, here the identify. The next one, the read, meets the stuck
  // status.
  config.ide[1].readyCommands = 1;
  config.ide[1].stuckStatus = 0xD0;
  harness::Machine m(config);
  Command(ide::SelectSecond, ide::CmdIdentify);
  EXPECT_EQ(PortIn(ide::Status), ide::StatusDataReady);
  // Empties the sector, so the first command is finished before the second is given.
  ReadData();
  Command(ide::SelectSecond, ide::CmdRead);
  // Many polls, to show that the status does not clear with time. ASSERT stops at the first wrong
  // one instead of reporting up to a thousand.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(PortIn(ide::Status), 0xD0);
  // The other device is not affected.
  Command(ide::SelectFirst, ide::CmdRead);
  EXPECT_EQ(PortIn(ide::Status), ide::StatusDataReady);
}

TEST(Ide, ReadyAfterTheConfiguredStatusReads) {
  for (uint32_t n : {0u, 1u, 7u}) {
    vpc::Config config = TwoDrives();
    config.ide[0].readyAfterReads = n;
    harness::Machine m(config);
    Command(ide::SelectFirst, ide::CmdRead);
    for (uint32_t i = 0; i < n; ++i) {
      // The data read in each round must not use up a busy read: with n = 7 there are seven busy
      // answers however often the data port is touched, and the eighth status read is ready.
      EXPECT_EQ(PortInWord(ide::Data), 0) << "no data while busy";
      EXPECT_EQ(PortIn(ide::Status), ide::StatusBusy) << n;
    }
    EXPECT_EQ(PortIn(ide::Status), ide::StatusDataReady) << n;
    EXPECT_EQ(ReadData(), Medium(0x80, 0)) << n;
  }
}

// After the last word of a sector the device writes it and stays busy for
// the configured reads; a command written meanwhile is lost.
TEST(Ide, BusyAfterAWriteLosesACommandWrittenMeanwhile) {
  vpc::Config config = TwoDrives();
  config.ide[0].busyAfterWrite = 3;
  harness::Machine m(config);
  const std::vector<uint8_t> data = Pattern(Sector, 0x99);
  Command(ide::SelectFirst, ide::CmdWrite, 0, 0, 2);
  ASSERT_EQ(PortIn(ide::Status), ide::StatusDataReady);
  WriteData(data);
  // These register writes do not shorten the busy time either, as three busy answers still follow.
  Command(ide::SelectFirst, ide::CmdRead, 0, 0, 1);  // while busy: lost
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PortIn(ide::Status), ide::StatusBusy);
  EXPECT_EQ(PortIn(ide::Status), ide::StatusIdle);  // the read never began
  // Linear sector 1 is 0/0/2, so the lost command did not harm the write before it.
  EXPECT_EQ(Medium(0x80, 1), data);
  Command(ide::SelectFirst, ide::CmdRead, 0, 0, 2);  // now it is taken
  EXPECT_EQ(PortIn(ide::Status), ide::StatusDataReady);
  EXPECT_EQ(ReadData(), data);
}

TEST(Ide, PortTrafficIsRecordedInOrder) {
  harness::Machine m(TwoDrives());
  // Drops anything recorded while the machine was set up, so the list starts with the command.
  m.traffic().Clear();
  Command(ide::SelectSecond, ide::CmdRead, 5, 2, 9);
  PortIn(ide::Status);
  PortInWord(ide::Data);
  // Fetched after the port calls and straight from the store, so it adds no port entries of its
  // own to the recorded list.
  const std::vector<uint8_t> sector = Medium(0x81, Lba(5, 2, 9));
  struct Seen {
    vpc::Entry::Kind kind;
    uint16_t port, value;
    uint8_t width;
    // The defaulted comparison lets the two vectors be compared whole, which checks order and
    // length along with the fields.
    bool operator==(const Seen &) const = default;
  };
  using K = vpc::Entry::Kind;
  const std::vector<Seen> expected = {
      {K::PortOut, ide::DriveHead, 0xB2, 1},
      {K::PortOut, ide::SectorCount, 1, 1},
      {K::PortOut, ide::SectorNumber, 9, 1},
      {K::PortOut, ide::CylinderLow, 5, 1},
      {K::PortOut, ide::CylinderHigh, 0, 1},
      {K::PortOut, ide::Command, ide::CmdRead, 1},
      {K::PortIn, ide::Status, ide::StatusDataReady, 1},
      {K::PortIn, ide::Data, uint16_t(sector[0] | sector[1] << 8), 2}};
  std::vector<Seen> seen;
  // Keeps just the four fields under test from each recorded entry.
  for (const vpc::Entry &e : m.traffic().entries)
    seen.push_back({e.kind, e.port, e.value, e.width});
  EXPECT_TRUE(seen == expected);
}

struct CmosCase {
  const char *name;
  bool has80, has81;
  // Empty means that the register follows the drives; a value replaces what they would give.
  std::optional<uint8_t> set;
  uint8_t types;
};

class CmosTypes : public testing::TestWithParam<CmosCase> {};

TEST_P(CmosTypes, Register12hFollowsTheDrivesUnlessSet) {
  const CmosCase &p = GetParam();
  vpc::Config config;
  if (p.has80) config.drives.push_back(Drive(0x80, 1));
  if (p.has81) config.drives.push_back(Drive(0x81, 2));
  // Present in every case, including the one without hard disks that expects 00h, so a floppy
  // drive must not count in this register.
  config.drives.push_back(vpc::FloppyDrive(0x00, vpc::Floppy1440K));
  config.hardDiskTypes = p.set;
  harness::Machine m(config);
  // The index port picks the register that the next read of the data port returns, so this has to
  // come first.
  PortOut(pc::cmos::IndexPort, pc::cmos::HardDiskTypes);
  EXPECT_EQ(PortIn(pc::cmos::DataPort), p.types);
}

// The high half of the byte stands for 80h and the low half for 81h, with Fh for a drive that is
// there: 80h alone gives F0h. A set value wins in both directions, 20h with two drives and FFh
// with none.
INSTANTIATE_TEST_SUITE_P(
    Drives, CmosTypes,
    testing::Values(CmosCase{"None", false, false, std::nullopt, 0x00},
                    CmosCase{"Only80h", true, false, std::nullopt, 0xF0},
                    CmosCase{"Only81h", false, true, std::nullopt, 0x0F},
                    CmosCase{"Both", true, true, std::nullopt, 0xFF},
                    CmosCase{"SetWithDrives", true, true, 0x20, 0x20},
                    CmosCase{"SetWithoutDrives", false, false, 0xFF, 0xFF}),
    [](const testing::TestParamInfo<CmosCase> &info) {
      // The name becomes part of the test's name, so it must be unique in the list and made of
      // letters, digits or underscores.
      return std::string(info.param.name);
    });

}  // namespace
