// The processor floor: the DOS build is compiled for a 386, and the start-up
// tells an older processor apart before the first 386 instruction runs.
//
// The test is the classic one on FLAGS bits 12-15 (IOPL, NT and bit 15),
// popped with the bits clear and then set and read back each time: an 8086
// or 8088 always keeps them set, a 286 in real mode always keeps them clear,
// a 386 or later lets some of them be set.
#pragma once

#include <cstdint>

namespace realmode {

constexpr uint16_t HighFlags = 0xF000;

// flagsCleared and flagsSet: FLAGS as read back after popping them with
// bits 12-15 clear and set.
constexpr bool ProcessorFloorMet(uint16_t flagsCleared, uint16_t flagsSet) {
  return (flagsCleared & HighFlags) != HighFlags && (flagsSet & HighFlags) != 0;
}

// The decision as a table the start-up reads with 8086 instructions: entry
// (flagsCleared >> 12) * 16 + (flagsSet >> 12) is 1 where the floor is met.
struct FloorTable {
  uint8_t met[256];
};

constexpr FloorTable MakeFloorTable() {
  FloorTable t{};
  for (uint16_t i = 0; i < 256; ++i)
    t.met[i] =
        ProcessorFloorMet(uint16_t((i >> 4) << 12), uint16_t((i & 15) << 12));
  return t;
}

}  // namespace realmode

// Assembly text for the very start of a program (8086 instructions only,
// FLAGS given back as they were): ends with ZF set when the processor is
// older than a 386. The table is realmode_floor_table
// (processor_floor.cpp). BX takes FLAGS as read back with bits 12-15
// cleared, AX with them set; BX then becomes the table's index. Push, pop
// and shift take explicit 16-bit forms: under -m16 the assembler makes a
// bare pushf a 32-bit one, and a shift by an immediate is a 186 one.
#define REALMODE_PROCESSOR_CHECK \
  "    pushfw\n"                 \
  "    pushfw\n"                 \
  "    popw %ax\n"               \
  "    andw $0x0FFF, %ax\n"      \
  "    pushw %ax\n"              \
  "    popfw\n"                  \
  "    pushfw\n"                 \
  "    popw %bx\n"               \
  "    orw $0xF000, %ax\n"       \
  "    pushw %ax\n"              \
  "    popfw\n"                  \
  "    pushfw\n"                 \
  "    popw %ax\n"               \
  "    popfw\n"                  \
  "    andb $0xF0, %bh\n"        \
  "    movb $4, %cl\n"           \
  "    shrb %cl, %ah\n"          \
  "    orb %ah, %bh\n"           \
  "    movb %bh, %bl\n"          \
  "    xorb %bh, %bh\n"          \
  "    cmpb $0, realmode_floor_table(%bx)\n"
