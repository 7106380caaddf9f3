// Heap blocks: DOS memory blocks (interrupt 21h, 48h and 49h), addressed by
// segment.
#include "disk/machine/machine.h"
#include "runtime/runtime.h"

namespace runtime {

namespace {
constexpr uint16_t LargestBlockBytes = 0xFFF0;
constexpr uint16_t AllParagraphs = 0xFFFF;  // more than DOS can ever give
}  // namespace

uint16_t HeapAllocate(uint16_t bytes) {
  // Rounded up in 32 bits: FFF1h bytes and more need 1000h paragraphs.
  const uint16_t paragraphs = uint16_t((uint32_t(bytes) + 15) >> 4);
  const machine::DosMemoryRegs regs = machine::DosAllocate(paragraphs);
  return regs.carry ? 0 : regs.ax;
}

void HeapFree(uint16_t segment) {
  if (segment != 0) machine::DosFree(segment);
}

// Asking for FFFFh paragraphs fails and reports the largest block in BX.
uint16_t HeapLargestFree() {
  const machine::DosMemoryRegs regs = machine::DosAllocate(AllParagraphs);
  if (!regs.carry) {
    machine::DosFree(regs.ax);
    return LargestBlockBytes;
  }
  if (regs.bx >= (LargestBlockBytes >> 4)) return LargestBlockBytes;
  return uint16_t(regs.bx << 4);
}

}  // namespace runtime
