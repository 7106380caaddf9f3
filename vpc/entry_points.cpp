// Entry stubs of the program's handlers, at F800h, 16 bytes apart; the
// bare IRET after them.
#include "vpc/entry_points.h"

#include <vector>

#include "vpc/memory.h"

namespace vpc {

namespace {

// Gives handlers far addresses by their index in a list: the third one gets F800:0020, and
// HandlerAt divides the offset to find it again. The bare IRET is the one byte written to memory
// here. ResetEntryPoints empties the list, so addresses handed out before it no longer hold.
constexpr uint16_t StubSize = 16;
constexpr uint16_t ReturnOnlyOffset = 0x0FF0;
std::vector<machine::InterruptHandler> handlers;

}  // namespace

void ResetEntryPoints() {
  handlers.clear();
  WriteByte(StubSegment, ReturnOnlyOffset, 0xCF);  // IRET
}

machine::FarPtr EntryFor(machine::InterruptHandler handler) {
  size_t i = 0;
  while (i < handlers.size() && handlers[i] != handler) ++i;
  if (i == handlers.size()) handlers.push_back(handler);
  return {uint16_t(i * StubSize), StubSegment};
}

machine::InterruptHandler HandlerAt(machine::FarPtr address) {
  if (address.segment != StubSegment || address.offset % StubSize != 0)
    return nullptr;
  const size_t i = address.offset / StubSize;
  return i < handlers.size() ? handlers[i] : nullptr;
}

machine::FarPtr ReturnOnly() {
  return {ReturnOnlyOffset, StubSegment};
}

machine::FarPtr FirmwareVector(uint8_t number) {
  return {uint16_t(layout::FirmwareVectors + number * 4), pc::rom::Segment};
}

machine::FarPtr ReadVector(uint8_t number) {
  // A vector is four bytes at 0:number*4, offset first: for 13h the offset lies at 004Ch and the
  // segment at 004Eh.
  return {ReadWord(0, uint16_t(number * 4)),
          ReadWord(0, uint16_t(number * 4 + 2))};
}

}  // namespace vpc
