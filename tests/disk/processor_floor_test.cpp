// The processor floor's decision from the FLAGS bits read back, and the
// table the start-up reads it from.
#include "disk/machine/realmode/processor_floor.h"

#include <gtest/gtest.h>

namespace {

struct FlagsCase {
  const char *name;
  uint16_t flagsCleared, flagsSet;  // as read back
  bool met;
};

class ProcessorFloor : public testing::TestWithParam<FlagsCase> {};

TEST_P(ProcessorFloor, DecidesFromTheHighFlagsAndTheTableAgrees) {
  const FlagsCase &c = GetParam();
  EXPECT_EQ(realmode::ProcessorFloorMet(c.flagsCleared, c.flagsSet), c.met);
  constexpr realmode::FloorTable table = realmode::MakeFloorTable();
  EXPECT_EQ(table.met[(c.flagsCleared >> 12) * 16 + (c.flagsSet >> 12)],
            c.met ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Processors, ProcessorFloor,
    testing::Values(
        // 8086/8088: bits 12-15 always set, whatever is popped.
        FlagsCase{"Intel8086", 0xF002, 0xF002, false},
        FlagsCase{"Intel8086WithOtherFlags", 0xF2D7, 0xF2D7, false},
        // 286 in real mode: always clear.
        FlagsCase{"Intel286", 0x0002, 0x0002, false},
        FlagsCase{"Intel286WithOtherFlags", 0x0AD7, 0x0AD7, false},
        // 386 and later in real mode: IOPL and NT can be set, bit 15 not.
        FlagsCase{"Intel386", 0x0002, 0x7002, true},
        FlagsCase{"Intel486WithOtherFlags", 0x0246, 0x7246, true},
        // Virtual 8086 mode under a memory manager: IOPL stays 3 (set and
        // cleared alike), NT follows.
        FlagsCase{"V86IoplFixed", 0x3002, 0x7002, true},
        FlagsCase{"OnlyNtSettable", 0x0002, 0x4002, true},
        // Bits fixed at a mix: neither all set when cleared nor all clear
        // when set.
        FlagsCase{"SomeStuck", 0x8002, 0x8002, true}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
