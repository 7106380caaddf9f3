// DOS memory blocks (48h, 49h, 4Ah) over the arena of control blocks.
#include <gtest/gtest.h>

#include "disk/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

class Arena : public testing::Test {
 protected:
  vpc::Config Small() {
    vpc::Config c;
    c.heapParagraphs = 0x1000;
    return c;
  }
  harness::Machine m_{Small()};
};

TEST_F(Arena, AskingForFfffAnswersTheLargestBlock) {
  const machine::DosMemoryRegs r = machine::DosAllocate(0xFFFF);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(r.bx, 0x1000);
}

TEST_F(Arena, BlocksAreCarvedFirstFitAndFreedOnesReused) {
  const machine::DosMemoryRegs a = machine::DosAllocate(0x100);
  const machine::DosMemoryRegs b = machine::DosAllocate(0x200);
  ASSERT_FALSE(a.carry);
  ASSERT_FALSE(b.carry);
  EXPECT_EQ(b.ax, a.ax + 0x100 + 1);  // one control block between
  EXPECT_EQ(machine::PeekByte(uint16_t(a.ax - 1), 0), 'M');
  EXPECT_EQ(machine::PeekWord(uint16_t(a.ax - 1), 3), 0x100);
  EXPECT_EQ(machine::DosAllocate(0xFFFF).bx, 0x1000 - 0x300 - 2);
  EXPECT_FALSE(machine::DosFree(a.ax).carry);
  const machine::DosMemoryRegs c = machine::DosAllocate(0x80);
  EXPECT_EQ(c.ax, a.ax);
}

TEST_F(Arena, FreedNeighboursMergeForALargerBlock) {
  const uint16_t a = machine::DosAllocate(0x100).ax;
  const uint16_t b = machine::DosAllocate(0x100).ax;
  machine::DosAllocate(0x100);
  machine::DosFree(a);
  machine::DosFree(b);
  EXPECT_EQ(machine::DosAllocate(0x201).ax, a);
}

TEST_F(Arena, ResizeGrowsIntoFreeSpaceShrinksAndRefusesTooMuch) {
  const uint16_t a = machine::DosAllocate(0x100).ax;
  EXPECT_FALSE(machine::DosResize(a, 0x800).carry);
  const machine::DosMemoryRegs big = machine::DosResize(a, 0x2000);
  EXPECT_TRUE(big.carry);
  EXPECT_EQ(big.ax, 8);
  EXPECT_EQ(big.bx, 0x1000);
  EXPECT_FALSE(machine::DosResize(a, 0x10).carry);
  EXPECT_EQ(machine::DosAllocate(0xFFFF).bx, 0x1000 - 0x10 - 1);
}

TEST_F(Arena, UnknownBlockIsRefused) {
  const machine::DosMemoryRegs r = machine::DosFree(0x4321);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 9);
  EXPECT_EQ(machine::DosResize(0x4321, 1).ax, 9);
}

TEST(ArenaDefault, LeavesAboutFiveHundredSixtyKib) {
  harness::Machine m(vpc::Config{});
  EXPECT_EQ(machine::DosAllocate(0xFFFF).bx, 0x8C00);
}

}  // namespace
