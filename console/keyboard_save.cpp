#include "console/keyboard_save.h"

#include <cstdint>

#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "runtime/runtime.h"

namespace console {

namespace {

constexpr uint16_t BiosData = pc::bda::Segment;
using pc::bda::KeyEnd, pc::bda::KeyHead, pc::bda::KeyStart, pc::bda::KeyTail;

uint16_t CopySegment;  // the heap block; 0 when none is held
uint8_t CopyLength;
uint16_t SavedTail, SavedHead;

}  // namespace

void SaveKeyboardBuffer() {
  const uint16_t start = machine::PeekWord(BiosData, KeyStart);
  CopyLength = uint8_t(machine::PeekWord(BiosData, KeyEnd) - start);
  CopySegment = runtime::HeapAllocate(CopyLength);
  if (CopySegment != 0)
    machine::CopyFar(CopySegment, 0, BiosData, start, CopyLength);
  SavedTail = machine::PeekWord(BiosData, KeyTail);
  SavedHead = machine::PeekWord(BiosData, KeyHead);
}

// Without a copy (no heap at start) the buffer is left as the run leaves it.
void RestoreKeyboardBuffer() {
  if (CopySegment == 0) return;
  machine::CopyFar(BiosData, machine::PeekWord(BiosData, KeyStart), CopySegment,
                   0, CopyLength);
  machine::PokeWord(BiosData, KeyTail, SavedTail);
  machine::PokeWord(BiosData, KeyHead, SavedHead);
  runtime::HeapFree(CopySegment);
  CopySegment = 0;
}

}  // namespace console
