// The harness itself: whole runs of small entries in a child process.
#include "tests/harness/harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "disk/machine/machine.h"

namespace {

// Column and row count from 1, as the harness reads them back, while video memory counts from 0.
// Column 78 of row 25 gives (24 * 80 + 77) * 2 = 3994. A cell is one word, the character in the
// low byte and the attribute in the high one.
void WriteAt(uint8_t column, uint8_t row, const char *text, uint8_t attr) {
  for (uint16_t i = 0; text[i]; ++i)
    machine::PokeWord(0xB800, uint16_t(((row - 1) * 80 + column - 1 + i) * 2),
                      uint16_t(attr << 8 | uint8_t(text[i])));
}

[[noreturn]] void HelloEntry() {
  WriteAt(1, 1, "Hello", 0x1F);
  WriteAt(78, 25, "\xC9\xCD\xBB", 0x07);
  // Page 0, row 2, column 4, counted from 0, so the result shows row 3, column 5.
  machine::VideoSetCursorPos(0, 2, 4);
  uint8_t sector[512];
  // The value wraps at 256, so the sector ends in FFh. That tells byte 511 from byte 512, the
  // still-zero start of the next sector.
  for (int i = 0; i < 512; ++i) sector[i] = uint8_t(i);
  machine::DiskTransfer(0x03, 1, 0x0001, 0, 0x81, sector);
  machine::DosExit(7);
}

vpc::Config OneDrive() {
  vpc::Config c;
  c.drives = {vpc::HardDrive(0x81, 2, 2, 4)};
  return c;
}

TEST(Harness, RunGivesExitCodeScreenCursorDrivesAndTraffic) {
  const harness::Result r = harness::Run(OneDrive(), HelloEntry);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(r.Row(1), "Hello");
  EXPECT_EQ(r.Char(2, 1), 'e');
  EXPECT_EQ(r.Attr(5, 1), 0x1F);
  // Column 6 lies just past the five letters, so it still has the screen's own attribute.
  EXPECT_EQ(r.Attr(6, 1), 0x07);
  EXPECT_EQ(r.Row(25), std::string(77, ' ') + "╔═╗");
  const std::string screen = r.ScreenText();
  // Row 2 is blank and comes back as an empty line, with its trailing spaces cut.
  EXPECT_EQ(screen.substr(0, 7), "Hello\n\n");
  EXPECT_EQ(r.cursor().column, 5);
  EXPECT_EQ(r.cursor().row, 3);
  EXPECT_EQ(r.cursor().shape, 0x0607);
  ASSERT_EQ(r.drive(0x81).size(), 2u * 2 * 4 * 512);
  EXPECT_EQ(r.drive(0x81)[511], 0xFF);
  EXPECT_EQ(r.drive(0x81)[512], 0x00);
  EXPECT_TRUE(r.drive(0x80).empty());
  ASSERT_EQ(r.Calls(0x13, 0x03).size(), 1u);
  EXPECT_EQ(r.Calls(0x21, 0x4C).size(), 1u);
  EXPECT_EQ(r.Vector(0x1B).segment, 0xF000);
  EXPECT_EQ(r.DataWord(0x80), 0x1E);
}

// Counts in the memory of whichever process runs the entry. An increment made in a child is lost
// with it, so both runs below exit with 1; a shared process would give 2 the second time.
int runs = 0;

[[noreturn]] void CountingEntry() {
  ++runs;
  machine::DosExit(uint8_t(runs));
}

TEST(Harness, EveryRunStartsWithAFreshProgram) {
  EXPECT_EQ(harness::Run(vpc::Config{}, CountingEntry).exitCode, 1);
  EXPECT_EQ(harness::Run(vpc::Config{}, CountingEntry).exitCode, 1);
}

TEST(Harness, CrashIsReportedAsAFailure) {
  const harness::Result r = harness::Run(vpc::Config{}, [] {
    // With the default action back in place, the signal ends the process whatever handler was
    // installed before.
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
  });
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_NE(r.failure.find("crashed: signal 11"), std::string::npos)
      << r.failure;
}

TEST(Harness, EntryThatReturnsOrWaitsForMissingKeysFails) {
  EXPECT_NE(harness::Run(vpc::Config{}, [] {}).failure, "");
  const harness::Result waits =
      harness::Run(vpc::Config{}, [] { machine::KeyRead(); });
  EXPECT_EQ(waits.failure,
            "key script exhausted while the program waits for a key");
  // The screen and traffic up to the failure still come back.
  EXPECT_EQ(waits.Calls(0x16, 0x00).size(), 0u);  // the read never returned
  EXPECT_EQ(waits.memory.size(), 0x100000u);
}

TEST(Harness, HangIsStoppedAtTheTimeOut) {
  const harness::Result r = harness::Run(
      vpc::Config{},
      [] {
        // pause() returns after a handled signal, so the loop is needed to wait on.
        for (;;) pause();
      },
      1);
  EXPECT_EQ(r.failure, "timed out after 1 s");
}

TEST(Harness, BadConfigurationFailsTheBoot) {
  vpc::Config config = OneDrive();
  // The same drive number, 81h, now stands in the list twice.
  config.drives.push_back(config.drives[0]);
  const harness::Result r = harness::Run(config, CountingEntry);
  EXPECT_NE(r.failure.find("configured twice"), std::string::npos) << r.failure;
}

TEST(Harness, ImageFileDriveKeepsTheRunsWrites) {
  char name[] = "/tmp/vpc_harness_XXXXXX";
  // mkdtemp writes the final name over the X's, so the template has to be a writable array.
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string path = std::string(name) + "/hd.img";
  vpc::Config config = OneDrive();
  {
    store::OpenedStore s = store::OpenImage(path, false, 2 * 2 * 4 * 512);
    ASSERT_FALSE(s.error);
    config.drives[0].store = s.store;
    const harness::Result r = harness::Run(config, HelloEntry);
    ASSERT_EQ(r.failure, "");
    // Together with the end of the block this lets go of the test's own holds on the store before
    // the file is read back.
    config.drives.clear();
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), 2u * 2 * 4 * 512);
  EXPECT_EQ(uint8_t(bytes[511]), 0xFF);
  // rmdir takes an empty directory, so the image goes first.
  unlink(path.c_str());
  rmdir(name);
}

}  // namespace
