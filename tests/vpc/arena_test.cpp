// DOS memory blocks (48h, 49h, 4Ah) over the arena of control blocks.
#include <gtest/gtest.h>

#include "disk/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

// Every test gets a fresh machine with 1000h free paragraphs (64 KiB), so the sizes below can be
// worked out exactly. Small() runs while m_ is being initialized and therefore must not use m_.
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
  // No arena can satisfy this request, so it serves as a query: error 8 (not enough memory) with
  // the largest free block in BX. Later tests use it the same way.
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
  // The control block is the paragraph just below the block: 'M' says that another follows, and
  // the word at offset 3 is the size in paragraphs.
  EXPECT_EQ(machine::PeekByte(uint16_t(a.ax - 1), 0), 'M');
  EXPECT_EQ(machine::PeekWord(uint16_t(a.ax - 1), 3), 0x100);
  // Two blocks of 300h paragraphs together, and a control block for each split, leave CFEh.
  EXPECT_EQ(machine::DosAllocate(0xFFFF).bx, 0x1000 - 0x300 - 2);
  EXPECT_FALSE(machine::DosFree(a.ax).carry);
  const machine::DosMemoryRegs c = machine::DosAllocate(0x80);
  EXPECT_EQ(c.ax, a.ax);
}

TEST_F(Arena, FreedNeighboursMergeForALargerBlock) {
  const uint16_t a = machine::DosAllocate(0x100).ax;
  const uint16_t b = machine::DosAllocate(0x100).ax;
  // This block keeps the freed pair apart from the free rest above, so that only merging the two
  // can make the hole.
  machine::DosAllocate(0x100);
  machine::DosFree(a);
  machine::DosFree(b);
  // 100h + 100h and the control block between them make exactly 201h paragraphs.
  EXPECT_EQ(machine::DosAllocate(0x201).ax, a);
}

TEST_F(Arena, ResizeGrowsIntoFreeSpaceShrinksAndRefusesTooMuch) {
  const uint16_t a = machine::DosAllocate(0x100).ax;
  EXPECT_FALSE(machine::DosResize(a, 0x800).carry);
  // The refusal reports in BX how far this block could grow, here the whole arena.
  const machine::DosMemoryRegs big = machine::DosResize(a, 0x2000);
  EXPECT_TRUE(big.carry);
  EXPECT_EQ(big.ax, 8);
  EXPECT_EQ(big.bx, 0x1000);
  EXPECT_FALSE(machine::DosResize(a, 0x10).carry);
  EXPECT_EQ(machine::DosAllocate(0xFFFF).bx, 0x1000 - 0x10 - 1);
}

TEST_F(Arena, UnknownBlockIsRefused) {
  // Error 9 is DOS's answer for an address that is not a memory block.
  const machine::DosMemoryRegs r = machine::DosFree(0x4321);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 9);
  EXPECT_EQ(machine::DosResize(0x4321, 1).ax, 9);
}

// A block of no paragraphs is a block of its own, as DOS gives it.
TEST_F(Arena, NoParagraphsIsABlockOfItsOwn) {
  const machine::DosMemoryRegs none = machine::DosAllocate(0);
  ASSERT_FALSE(none.carry);
  EXPECT_EQ(machine::PeekByte(uint16_t(none.ax - 1), 0), 'M');
  EXPECT_EQ(machine::PeekWord(uint16_t(none.ax - 1), 3), 0);
  EXPECT_EQ(machine::DosAllocate(0x10).ax, none.ax + 1);
  EXPECT_FALSE(machine::DosFree(none.ax).carry);
}

// A program that writes over a control block breaks the chain: what lies
// before the break still answers, a walk past it answers 07h.
TEST_F(Arena, ChainWrittenOverAnswersArenaTrashed) {
  const uint16_t a = machine::DosAllocate(0x10).ax;
  machine::PokeByte(uint16_t(a + 0x10), 0, 0);  // the free block after a
  EXPECT_EQ(machine::DosAllocate(0x20).ax, 7);
  EXPECT_EQ(machine::DosFree(0x4321).ax, 7);
  EXPECT_EQ(machine::DosResize(0x4321, 1).ax, 7);
  EXPECT_FALSE(machine::DosResize(a, 0x8).carry);
}

TEST(ArenaDefault, LeavesAboutFiveHundredSixtyKib) {
  harness::Machine m(vpc::Config{});
  // 8C00h paragraphs of 16 bytes are 573440 bytes, or 560 KiB.
  EXPECT_EQ(machine::DosAllocate(0xFFFF).bx, 0x8C00);
}

// Loaded higher, the program has DOS's memory below it and its 64 KiB block
// at the load segment; heap blocks come from above it, up to the end of
// conventional memory.
TEST(ArenaLoadSegment, ProgramBlockAtTheSegmentHeapAboveIt) {
  vpc::Config c;
  c.loadSegment = 0x2345;
  c.commandTail = " A:";
  harness::Machine m(c);
  ASSERT_EQ(m.bootError(), "");
  EXPECT_EQ(machine::DosGetPsp(), 0x2345);
  // The PSP holds the tail's length at 80h and its text from 81h, so the space is at 81h and the
  // 'A' at 82h.
  EXPECT_EQ(machine::PeekByte(0x2345, 0x80), 3);
  EXPECT_EQ(machine::PeekByte(0x2345, 0x82), 'A');
  const machine::DosMemoryRegs most = machine::DosAllocate(0xFFFF);
  // The program's block ends at 2345h + 1000h = 3345h, where the heap's control block lies; 6CBAh
  // paragraphs remain up to A000h.
  EXPECT_EQ(most.bx, 0xA000 - 0x3345 - 1);
  const machine::DosMemoryRegs block = machine::DosAllocate(0x10);
  ASSERT_FALSE(block.carry);
  EXPECT_EQ(block.ax, 0x3346);
  // The chain: DOS's block below (owner 0008h), then the program's.
  EXPECT_EQ(machine::PeekByte(0x02FF, 0), 'M');
  EXPECT_EQ(machine::PeekWord(0x02FF, 1), 0x0008);
  // DOS's block runs from 0300h up to the program's control block at 2344h, leaving no gap in the
  // chain.
  EXPECT_EQ(machine::PeekWord(0x02FF, 3), 0x2344 - 0x0300);
  EXPECT_EQ(machine::PeekWord(0x2344, 1), 0x2345);
  EXPECT_EQ(machine::PeekWord(0x2344, 3), 0x1000);
  EXPECT_FALSE(machine::DosResize(0x2345, 0x800).carry);
}

TEST(ArenaLoadSegment, SegmentsWithoutRoomAreRefusedAtBoot) {
  // 02FFh would put the program's control block below 0300h, where DOS's block starts; from 9000h
  // the 64 KiB block reaches A000h, with no paragraph left for the heap's control block.
  for (uint16_t segment : {0x02FF, 0x9000}) {
    vpc::Config c;
    c.loadSegment = segment;
    harness::Machine m(c);
    EXPECT_NE(m.bootError(), "") << std::hex << segment;
  }
  vpc::Config highest;
  // One segment lower, the program ends at 9FFFh and that last paragraph can hold the control
  // block.
  highest.loadSegment = 0x8FFF;
  harness::Machine m(highest);
  EXPECT_EQ(m.bootError(), "");
}

}  // namespace
