// Heap blocks in DOS memory on the virtual PC.
#include <gtest/gtest.h>

#include "disk/machine/machine.h"
#include "runtime/runtime.h"
#include "tests/harness/harness.h"
#include "tests/harness/report.h"

namespace {

using harness::Report;
using harness::Reported;

TEST(HeapTest, BlocksComeFromDosMemoryAndGoBack) {
  vpc::Config config;
  config.heapParagraphs = 0x0400;  // 16 KiB
  const harness::Result result = harness::Run(config, [] {
    runtime::StartRuntime();
    // The checks come after the run has ended, so each value leaves it through a numbered slot.
    Report(0, runtime::HeapLargestFree());
    const uint16_t block = runtime::HeapAllocate(1000);
    Report(1, block);
    Report(2, runtime::HeapLargestFree());
    Report(3, runtime::HeapAllocate(0xFFFF));  // more than there is
    runtime::HeapFree(block);
    Report(4, runtime::HeapLargestFree());
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  const uint16_t before = Reported(result, 0);
  EXPECT_GT(before, 15000);
  EXPECT_LE(before, 0x4000);
  EXPECT_NE(Reported(result, 1), 0);
  // 63 paragraphs are 1008 bytes; the bound is an upper one because a control block may take more.
  EXPECT_LE(Reported(result, 2), before - 1008);
  EXPECT_EQ(Reported(result, 3), 0);
  // Equality shows that the block came back whole and that the refused request took nothing.
  EXPECT_EQ(Reported(result, 4), before);

  // Bytes are rounded up to paragraphs: 1000 bytes are 63, FFFFh are 1000h.
  bool asked63 = false, asked1000h = false;
  for (const vpc::Entry &e : result.Calls(0x21, 0x48)) {
    asked63 |= e.in.bx == 63;
    // Rounding FFFFh up in 16 bits would wrap to 000Eh and ask for 0 paragraphs instead of 1000h.
    asked1000h |= e.in.bx == 0x1000;
  }
  EXPECT_TRUE(asked63);
  EXPECT_TRUE(asked1000h);
  EXPECT_EQ(result.Calls(0x21, 0x49).size(), 1u);
}

TEST(HeapTest, LargestFreeIsCutAtFFF0h) {
  const harness::Result result = harness::Run(vpc::Config{}, [] {
    runtime::StartRuntime();
    Report(0, runtime::HeapLargestFree());
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  // The default arena is larger than 16 bits of bytes can express; FFF0h is the largest whole
  // number of paragraphs that fits.
  EXPECT_EQ(Reported(result, 0), 0xFFF0);
}

}  // namespace
