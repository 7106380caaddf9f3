// Writing an image back: a missing or unopenable image, images of the wrong
// size, a target that refuses writes, and Esc during the pass.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/floppy/scenario.h"

namespace floppy_test {
namespace {

constexpr const char *TargetFault =
    "Target floppy has a bad sector or is not properly formatted!";

TEST(ReconstructFromImage, MissingImageLeavesTheFloppyAlone) {
  const Type &t = Types[1];
  Folder folder;
  const harness::Result r =
      harness::Run(Machine(folder, t, DialogKeys(t, 'r')));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Row(7), "No image file found, nothing to reconstruct!");
  EXPECT_EQ(r.Row(8), "Operation failed.");
  EXPECT_TRUE(FloppyTransfers(r, 0x03).empty());
  EXPECT_TRUE(r.drive(0x00) == Pattern(t.Bytes(), 1));
}

// A directory of the image's name is found but cannot be opened: the pass
// stops at its first block, silently, with nothing written.
TEST(ReconstructFromImage, ImageThatCannotBeOpenedWritesNothing) {
  const Type &t = Types[1];
  Folder folder;
  std::filesystem::create_directory(folder.Image());
  const harness::Result r =
      harness::Run(Machine(folder, t, DialogKeys(t, 'r')));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Row(7), "Operation failed.");
  EXPECT_TRUE(FloppyTransfers(r, 0x03).empty());
}

// The size test counts whole blocks: a warning when they differ from the
// type's sectors, after which the pass writes the whole type all the same:
// the image's first blocks, and zero bytes where a short image has none.
// (360K throughout, so that the whole pass stays on the screen.)
struct SizeCase {
  const char *name;
  char type;
  size_t imageBytes;
  bool warns;
};

class ImageSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ImageSize, WarnsAndWritesTheWholeType) {
  const SizeCase &c = GetParam();
  const Type &t = TypeOf(c.type);
  Folder folder;
  const Bytes image = Pattern(c.imageBytes, 3);
  folder.WriteImage(image);
  const harness::Result r =
      harness::Run(Machine(folder, t, DialogKeys(t, 'r')));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  int progressRow = WritingStartRow;
  if (c.warns) {
    EXPECT_EQ(r.Row(7), "Image file size does not fit to floppy type.");
    ++progressRow;
  }
  EXPECT_EQ(r.Row(progressRow)[0], '.');
  Bytes expected(t.Bytes(), 0);
  std::copy_n(image.begin(), std::min(image.size(), t.Bytes()),
              expected.begin());
  EXPECT_TRUE(r.drive(0x00) == expected);
  EXPECT_EQ(FloppyTransfers(r, 0x03).size(), t.Blocks());
  EXPECT_EQ(r.Row(FinalRow(r)), "Operation completed.");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ImageSize,
    ::testing::Values(SizeCase{"Exact", '1', 368640, false},
                      SizeCase{"OneByteOver", '1', 368641, false},
                      SizeCase{"LargerType", '1', 1474560, true},
                      SizeCase{"ShortByABlockAndABit", '1', 368640 - 700, true},
                      SizeCase{"HalfAndPartialBlock", '1', 200000, true},
                      SizeCase{"Empty", '1', 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A target that refuses writes stops the pass at the sector it refuses;
// what came before stays written.
struct TargetCase {
  const char *name;
  vpc::Media media;
  uint8_t failingSector;  // 0: the medium refuses every write
};

class RefusingTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(RefusingTarget, StopsAtTheFirstRefusedSector) {
  const TargetCase &c = GetParam();
  const Type &t = Types[0];
  Folder folder;
  const Bytes image = Pattern(t.Bytes(), 3);
  folder.WriteImage(image);
  vpc::Config config = Machine(folder, t, DialogKeys(t, 'r'));
  config.drives[0].media = c.media;
  if (c.failingSector) {
    config.drives[0].faults = {vpc::FailsWrites({0, 0, c.failingSector})};
  }
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 1);
  const size_t written = c.failingSector ? c.failingSector - 1 : 0;
  EXPECT_EQ(r.Row(7), std::string(written, '.') + TargetFault);
  EXPECT_EQ(r.Row(8), "");
  EXPECT_EQ(r.Row(9), "Operation failed.");
  // Two attempts at the refused sector, then one reset.
  EXPECT_EQ(FloppyTransfers(r, 0x03).size(), written + 2);
  EXPECT_EQ(FloppyTransfers(r, 0x00).size(), 1u);
  if (c.media == vpc::Media::Present) {
    Bytes expected = Pattern(t.Bytes(), 1);
    std::copy_n(image.begin(), written * 512, expected.begin());
    EXPECT_TRUE(r.drive(0x00) == expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusingTarget,
    ::testing::Values(TargetCase{"WriteProtected", vpc::Media::WriteProtected,
                                 0},
                      TargetCase{"Unformatted", vpc::Media::Unformatted, 0},
                      TargetCase{"NoFloppy", vpc::Media::Absent, 0},
                      TargetCase{"BadFifthSector", vpc::Media::Present, 5}),
    [](const auto &info) { return std::string(info.param.name); });

// Esc between sectors: the sector just written shows its mark; exit code 1.
TEST(ReconstructFromImage, EscBetweenSectorsStopsAfterTheMark) {
  const Type &t = Types[0];
  Folder folder;
  const Bytes image = Pattern(t.Bytes(), 3);
  folder.WriteImage(image);
  const harness::Result r = harness::Run(
      Machine(folder, t, DialogKeys(t, 'r') + "{Wait 2}z{Wait 3}{Esc}"));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 1);
  // Sector 3 takes the "z", sector 7 the Esc.
  EXPECT_EQ(r.Row(7), ".......");
  EXPECT_EQ(r.Row(8), "Operation failed.");
  Bytes expected = Pattern(t.Bytes(), 1);
  std::copy_n(image.begin(), 7 * 512, expected.begin());
  EXPECT_TRUE(r.drive(0x00) == expected);
}

// The image opens for reading in compatibility mode whatever SHARE chose,
// so a read-only image on a read-only folder serves too.
TEST(ReconstructFromImage, OpensTheImageReadOnly) {
  const Type &t = Types[0];
  Folder folder;
  folder.WriteImage(Pattern(t.Bytes(), 3));
  vpc::Config config = Machine(folder, t, DialogKeys(t, 'r'));
  config.folders[0].readOnly = true;
  config.shareAnswer = 0xFF;
  const harness::Result r = harness::Run(config);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.drive(0x00) == Pattern(t.Bytes(), 3));
  const std::vector<vpc::Entry> opens = r.Calls(0x21, 0x3D);
  ASSERT_FALSE(opens.empty());
  EXPECT_EQ(opens.back().in.al(), 0x00);
}

}  // namespace
}  // namespace floppy_test
