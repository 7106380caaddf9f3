// Producing an image: every type byte for byte, unreadable sectors, a pass
// that reads nothing, the free-space test, the overwrite question, Esc during
// the pass, and an image file that cannot be written.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "disk/disk_state.h"
#include "tests/floppy/scenario.h"
#include "vpc/memory.h"

namespace floppy_test {
namespace {

class EveryType : public ::testing::TestWithParam<Type> {};

// The image is the floppy, then written back onto a blank floppy it makes
// that floppy the same, byte for byte.
TEST_P(EveryType, ImagedAndWrittenBackByteForByte) {
  const Type &t = GetParam();
  Folder folder;
  const harness::Result made =
      harness::Run(Machine(folder, t, DialogKeys(t, 'i')));
  ASSERT_EQ(made.failure, "");
  EXPECT_EQ(made.exitCode, 0);
  const Bytes floppy = Pattern(t.Bytes(), 1);
  EXPECT_TRUE(folder.ReadImage() == floppy);
  EXPECT_EQ(made.Row(made.cursor().row - 1), "Operation completed.");
  EXPECT_EQ(made.Row(made.cursor().row - 2), "");
  EXPECT_EQ(FloppyTransfers(made, 0x03).size(), 0u);

  vpc::Config blank = Machine(folder, t, DialogKeys(t, 'r', 'b'));
  blank.drives.push_back(FloppyWith(0x01, t, Bytes(t.Bytes(), 0)));
  const harness::Result written = harness::Run(blank);
  ASSERT_EQ(written.failure, "");
  EXPECT_EQ(written.exitCode, 0);
  EXPECT_TRUE(written.drive(0x01) == floppy);
  EXPECT_TRUE(written.drive(0x00) == floppy);  // the source left alone
  EXPECT_TRUE(folder.ReadImage() == floppy);
  EXPECT_EQ(written.Row(written.cursor().row - 1), "Operation completed.");
}

INSTANTIATE_TEST_SUITE_P(Types, EveryType, ::testing::ValuesIn(Types),
                         [](const auto &info) {
                           return std::string("Type") + info.param.key;
                         });

// Where DOS loads the program decides where the transfer buffer lies in
// physical memory; a floppy transfer across a 64 KiB boundary is refused by
// the firmware. Each case puts one half of the buffer's room 100h bytes
// below 30000h: the first half is where a buffer at a fixed offset sits.
class LoadSegment : public testing::TestWithParam<uint16_t> {};

TEST_P(LoadSegment, ImageMadeAndWrittenBackWherever) {
  const Type &t = Types[0];
  const uint32_t at = 0x2FF00 - vpc::NearOffset(disk::SectorRoom + GetParam());
  const uint16_t segment = uint16_t((at + 15) / 16);
  Folder folder;
  vpc::Config config = Machine(folder, t, DialogKeys(t, 'i'));
  config.loadSegment = segment;
  const harness::Result made = harness::Run(config);
  ASSERT_EQ(made.failure, "");
  EXPECT_EQ(made.exitCode, 0);
  const Bytes floppy = Pattern(t.Bytes(), 1);
  EXPECT_TRUE(folder.ReadImage() == floppy);
  EXPECT_EQ(Progress(made, ProducingStartRow), std::string(720, '.'));
  for (const vpc::Entry &e : FloppyTransfers(made, 0x02)) {
    EXPECT_EQ(e.in.es, segment);
    ASSERT_EQ(e.out.ah(), 0x00);
  }

  vpc::Config back = Machine(folder, t, DialogKeys(t, 'r', 'b'));
  back.loadSegment = segment;
  back.drives.push_back(FloppyWith(0x01, t, Bytes(t.Bytes(), 0)));
  const harness::Result written = harness::Run(back);
  ASSERT_EQ(written.failure, "");
  EXPECT_EQ(written.exitCode, 0);
  EXPECT_TRUE(written.drive(0x01) == floppy);
  EXPECT_EQ(written.Row(FinalRow(written)), "Operation completed.");
}

INSTANTIATE_TEST_SUITE_P(Halves, LoadSegment, testing::Values(0, 512),
                         [](const auto &info) {
                           return info.param == 0 ? "FirstHalfAcross"
                                                  : "SecondHalfAcross";
                         });

TEST(ProduceImage, ProgressShowsOneMarkPerSectorOnAFreshLine) {
  Folder folder;
  const harness::Result r =
      harness::Run(Machine(folder, Types[0], DialogKeys(Types[0], 'i')));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.Row(7), "");  // the line break before the pass
  EXPECT_EQ(Progress(r, ProducingStartRow), std::string(720, '.'));
}

// Unreadable sectors: "x", stored as zero bytes except what the firmware
// moved; the pass goes on and ends completed.
TEST(ProduceImage, UnreadableSectorsAreMarkedAndStoredAsTheReadLeftThem) {
  const Type &t = Types[0];
  Folder folder;
  vpc::Config config = Machine(folder, t, DialogKeys(t, 'i'));
  config.drives[0].faults = {
      vpc::AlwaysFails({0, 0, 1}),    vpc::FailsAfterBytes({12, 1, 5}, 100),
      vpc::FailsFirst({20, 0, 9}, 1),  // the second attempt reads it
      vpc::FailsWrites({30, 1, 3}),    // reads work
      vpc::AlwaysFails({39, 1, 9}),
  };
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  const Bytes floppy = Pattern(t.Bytes(), 1);
  Bytes expected = floppy;
  const size_t zeroed[] = {BlockOf(t, 0, 0, 1), BlockOf(t, 39, 1, 9)};
  for (size_t block : zeroed)
    std::fill_n(expected.begin() + block * 512, 512, 0);
  const size_t partial = BlockOf(t, 12, 1, 5);
  std::fill_n(expected.begin() + partial * 512 + 100, 412, 0);
  EXPECT_TRUE(folder.ReadImage() == expected);
  std::string marks(720, '.');
  marks[zeroed[0]] = marks[zeroed[1]] = marks[partial] = 'x';
  EXPECT_EQ(Progress(r, ProducingStartRow), marks);
  EXPECT_EQ(r.Row(FinalRow(r)), "Operation completed.");
}

// A pass that reads not one sector is a failure: every mark "x", exit code
// 1. The floppy gave nothing, so an image file that was there keeps what it
// held and a new one stays empty.
struct NothingReadCase {
  const char *name;
  bool noFloppy;  // else a floppy whose every sector fails
  bool oldImage;  // an image file exists and the overwrite is accepted
};

class NothingRead : public ::testing::TestWithParam<NothingReadCase> {};

TEST_P(NothingRead, FailsAndKeepsTheOldImage) {
  const NothingReadCase &c = GetParam();
  const Type &t = Types[0];
  Folder folder;
  const Bytes old = Pattern(t.Bytes(), 9);
  if (c.oldImage) folder.WriteImage(old);
  vpc::Config config =
      Machine(folder, t, DialogKeys(t, 'i') + (c.oldImage ? "y" : ""));
  if (c.noFloppy) {
    config.drives[0].media = vpc::Media::Absent;
  } else {
    for (uint16_t cyl = 0; cyl < t.cylinders; ++cyl)
      for (uint8_t h = 0; h < 2; ++h)
        for (uint8_t s = 1; s <= t.sectors; ++s)
          config.drives[0].faults.push_back(vpc::AlwaysFails({cyl, h, s}));
  }
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Progress(r, ProducingStartRow), std::string(720, 'x'));
  EXPECT_EQ(r.Row(FinalRow(r)), "Operation failed.");
  EXPECT_EQ(r.Row(FinalRow(r) - 1), "");
  EXPECT_TRUE(folder.ReadImage() == (c.oldImage ? old : Bytes()));
}

INSTANTIATE_TEST_SUITE_P(
    Floppies, NothingRead,
    ::testing::Values(NothingReadCase{"NoFloppy", true, false},
                      NothingReadCase{"NoFloppyOverAnImage", true, true},
                      NothingReadCase{"EverySectorFails", false, false},
                      NothingReadCase{"EverySectorFailsOverAnImage", false,
                                      true}),
    [](const auto &info) { return std::string(info.param.name); });

// One sector read is enough for a finished pass: the image replaces the old
// (larger) one, zero blocks for every sector before and after it, exit code
// 0. A failed read that moved bytes before the first good one keeps them.
TEST(ProduceImage, OneReadableSectorReplacesTheOldImage) {
  const Type &t = Types[0];
  Folder folder;
  folder.WriteImage(Pattern(Types[3].Bytes(), 9));
  vpc::Config config = Machine(folder, t, DialogKeys(t, 'i') + "y");
  const size_t partial = BlockOf(t, 0, 0, 3), good = BlockOf(t, 39, 1, 8);
  for (uint16_t cyl = 0; cyl < t.cylinders; ++cyl)
    for (uint8_t h = 0; h < 2; ++h)
      for (uint8_t s = 1; s <= t.sectors; ++s) {
        const size_t block = BlockOf(t, cyl, h, s);
        if (block == partial)
          config.drives[0].faults.push_back(vpc::FailsAfterBytes({0, 0, 3}, 7));
        else if (block != good)
          config.drives[0].faults.push_back(vpc::AlwaysFails({cyl, h, s}));
      }
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  const Bytes floppy = Pattern(t.Bytes(), 1);
  Bytes expected(t.Bytes(), 0);
  std::copy_n(floppy.begin() + partial * 512, 7,
              expected.begin() + partial * 512);
  std::copy_n(floppy.begin() + good * 512, 512, expected.begin() + good * 512);
  EXPECT_TRUE(folder.ReadImage() == expected);
  std::string marks(720, 'x');
  marks[good] = '.';
  EXPECT_EQ(Progress(r, ProducingStartRow), marks);
  EXPECT_EQ(r.Row(FinalRow(r)), "Operation completed.");
}

TEST(ProduceImage, TypeLargerThanTheFloppyKeepsWhatCanBeRead) {
  const Type &small = Types[0], &large = Types[3];
  Folder folder;
  const harness::Result r =
      harness::Run(Machine(folder, small, DialogKeys(large, 'i')));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  const Bytes image = folder.ReadImage();
  ASSERT_EQ(image.size(), large.Bytes());
  const Bytes floppy = Pattern(small.Bytes(), 1);
  for (uint16_t c = 0; c < large.cylinders; ++c)
    for (uint8_t h = 0; h < 2; ++h)
      for (uint8_t s = 1; s <= large.sectors; ++s) {
        const size_t at = BlockOf(large, c, h, s) * 512;
        Bytes want(512, 0);
        if (c < small.cylinders && s <= small.sectors) {
          const size_t from = BlockOf(small, c, h, s) * 512;
          want.assign(floppy.begin() + from, floppy.begin() + from + 512);
        }
        ASSERT_TRUE(Bytes(image.begin() + at, image.begin() + at + 512) == want)
            << "cylinder " << c << " head " << int(h) << " sector " << int(s);
      }
}

// Free space of the default drive: exactly the image passes, one byte less
// stops before any file is made or truncated, and more than DOS can report
// (2 GiB and up) passes.
struct SpaceCase {
  int64_t freeBytesOverImage;  // added to the image size
  bool passes;
};

class FreeSpace : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(FreeSpace, ComparedWithTheImageSize) {
  const SpaceCase &c = GetParam();
  const Type &t = Types[3];
  Folder folder;
  vpc::Config config = Machine(folder, t, DialogKeys(t, 'i') + "y");
  config.folders[0].freeBytes =
      uint64_t(int64_t(t.Bytes()) + c.freeBytesOverImage);
  const Bytes old = Pattern(4096, 7);
  folder.WriteImage(old);
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  if (c.passes) {
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(folder.ReadImage() == Pattern(t.Bytes(), 1));
    return;
  }
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Row(7), "Not enough free space for image file on default drive.");
  EXPECT_EQ(r.Row(8), "Operation failed.");
  EXPECT_TRUE(folder.ReadImage() == old);
  EXPECT_TRUE(FloppyTransfers(r, 0x02).empty());
}

INSTANTIATE_TEST_SUITE_P(Space, FreeSpace,
                         ::testing::Values(SpaceCase{0, true},
                                           SpaceCase{-1, false},
                                           SpaceCase{-512, false},
                                           SpaceCase{int64_t(5) << 30, true}));

TEST(ProduceImage, FreeSpaceOfAnUnknownDefaultDriveFails) {
  const Type &t = Types[0];
  Folder folder;
  vpc::Config config = Machine(folder, t, DialogKeys(t, 'i'));
  config.defaultDrive = 'D';  // no folder: 36h answers FFFFh
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Row(7), "Not enough free space for image file on default drive.");
}

// Declining keeps the old file and ends at once, the final message on the
// question's line; accepting replaces it.
struct OverwriteCase {
  const char *answer;
  bool replaces;
};

class Overwrite : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(Overwrite, QuestionDecidesAboutTheOldFile) {
  const OverwriteCase &c = GetParam();
  const Type &t = Types[0];
  Folder folder;
  const Bytes old = Pattern(10000, 8);
  folder.WriteImage(old);
  const harness::Result r =
      harness::Run(Machine(folder, t, DialogKeys(t, 'i') + c.answer));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  if (c.replaces) {
    EXPECT_TRUE(folder.ReadImage() == Pattern(t.Bytes(), 1));
    EXPECT_EQ(r.Row(7), "Image file exists, overwrite it? [Y/N]");
    EXPECT_EQ(Progress(r, ProducingStartRow), std::string(720, '.'));
    return;
  }
  EXPECT_TRUE(folder.ReadImage() == old);
  EXPECT_EQ(r.Row(7),
            "Image file exists, overwrite it? [Y/N] Operation completed.");
  EXPECT_EQ(r.Row(8), "");
  EXPECT_TRUE(FloppyTransfers(r, 0x02).empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, Overwrite,
                         ::testing::Values(OverwriteCase{"y", true},
                                           OverwriteCase{"Y", true},
                                           OverwriteCase{"n", false},
                                           OverwriteCase{"{Esc}", false},
                                           OverwriteCase{"{F1}", false},
                                           OverwriteCase{"{Enter}", false}));

// Esc between sectors: the block of the sector just read is in the image,
// its mark is not shown; exit code 1. Other keys are dropped, one a sector.
TEST(ProduceImage, EscBetweenSectorsStopsAfterAppendingTheBlock) {
  const Type &t = Types[0];
  Folder folder;
  const harness::Result r = harness::Run(
      Machine(folder, t, DialogKeys(t, 'i') + "{Wait 4}q{Wait 2}{Esc}"));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 1);
  // Polls of sectors 1-4 find nothing, sector 5 takes "q", sectors 6-7
  // nothing, sector 8 the Esc.
  const Bytes floppy = Pattern(t.Bytes(), 1);
  EXPECT_TRUE(folder.ReadImage() ==
              Bytes(floppy.begin(), floppy.begin() + 8 * 512));
  EXPECT_EQ(r.Row(ProducingStartRow), ".......");
  EXPECT_EQ(r.Row(ProducingStartRow + 1), "Operation failed.");
}

// The image file that cannot be made, or a disk that fills during the pass,
// ends the run as a failure with a line saying so, never as completed.
TEST(ProduceImage, ReadOnlyFolderCannotTakeTheImage) {
  const Type &t = Types[0];
  Folder folder;
  vpc::Config config = Machine(folder, t, DialogKeys(t, 'i'));
  config.folders[0].readOnly = true;
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Row(7), "");
  EXPECT_EQ(r.Row(8), "The image file could not be written.");
  EXPECT_EQ(r.Row(9), "Operation failed.");
  EXPECT_FALSE(folder.HasImage());
  EXPECT_TRUE(FloppyTransfers(r, 0x02).empty());
}

// The host refuses to let the file grow past 10 blocks and a half, as a
// full disk would: DOS then writes part of a block and reports the shorter
// count without an error.
void ProgramWithFileSizeLimit() {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{10 * 512 + 256, 10 * 512 + 256};
  setrlimit(RLIMIT_FSIZE, &limit);
  ProgramMain();
}

TEST(ProduceImage, DiskFillingDuringThePassFails) {
  const Type &t = Types[0];
  Folder folder;
  const harness::Result r = harness::Run(Machine(folder, t, DialogKeys(t, 'i')),
                                         ProgramWithFileSizeLimit);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Row(ProducingStartRow), "..........");
  EXPECT_EQ(r.Row(ProducingStartRow + 1),
            "The image file could not be written.");
  EXPECT_EQ(r.Row(ProducingStartRow + 3), "Operation failed.");
  EXPECT_EQ(folder.ReadImage().size(), 10u * 512 + 256);
  EXPECT_EQ(FloppyTransfers(r, 0x02).size(), 11u);
}

}  // namespace
}  // namespace floppy_test
