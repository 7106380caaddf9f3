// Far memory: peeks, pokes and block copies at segment:offset addresses.
#include "disk/machine/machine.h"

namespace machine {

// ES (or DS for a far source) is borrowed for the access and given back at
// once; the entry stubs save both, so a handler may use these too.

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w1, %%es\n\t"
      "movb %%es:(%w2), %0\n\t"
      "popw %%es"
      : "=q"(value)
      : "r"(segment), "b"(offset)
      : "memory");
  return value;
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w1, %%es\n\t"
      "movw %%es:(%w2), %0\n\t"
      "popw %%es"
      : "=r"(value)
      : "r"(segment), "b"(offset)
      : "memory");
  return value;
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile(
      "pushw %%es\n\t"
      "movw %w0, %%es\n\t"
      "movb %2, %%es:(%w1)\n\t"
      "popw %%es"
      :
      : "r"(segment), "b"(offset), "q"(value)
      : "memory");
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile(
      "pushw %%es\n\t"
      "movw %w0, %%es\n\t"
      "movw %2, %%es:(%w1)\n\t"
      "popw %%es"
      :
      : "r"(segment), "b"(offset), "r"(value)
      : "memory");
}

// Words first, then the odd byte.
#define COPY_BYTES      \
  "shrw $1, %%cx\n\t"   \
  "rep movsw\n\t"       \
  "adcw %%cx, %%cx\n\t" \
  "rep movsb\n\t"

void CopyFromFar(void *dst, uint16_t segment, uint16_t offset, uint16_t count) {
  uint16_t di = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dst));
  asm volatile(
      "pushw %%es\n\t"
      "pushw %%ds\n\t"
      "pushw %%ds\n\t"
      "popw %%es\n\t"
      "movw %w3, %%ds\n\t" COPY_BYTES
      "popw %%ds\n\t"
      "popw %%es"
      : "+D"(di), "+S"(offset), "+c"(count)
      : "a"(segment)
      : "memory");
}

void CopyToFar(uint16_t segment, uint16_t offset, const void *src,
               uint16_t count) {
  uint16_t si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(src));
  asm volatile(
      "pushw %%es\n\t"
      "movw %w3, %%es\n\t" COPY_BYTES "popw %%es"
      : "+D"(offset), "+S"(si), "+c"(count)
      : "a"(segment)
      : "memory");
}

// Three instructions a character: AH holds the attribute, LODSB takes the
// character into AL, STOSW stores the cell.
void CopyCharsToFar(uint16_t segment, uint16_t offset, const char *chars,
                    uint16_t count, uint8_t attribute) {
  uint16_t si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(chars));
  uint16_t ax = static_cast<uint16_t>(attribute << 8);
  asm volatile(
      "pushw %%es\n\t"
      "movw %w4, %%es\n\t"
      "jcxz 2f\n"
      "1:\n\t"
      "lodsb\n\t"
      "stosw\n\t"
      "loop 1b\n"
      "2:\n\t"
      "popw %%es"
      : "+D"(offset), "+S"(si), "+c"(count), "+a"(ax)
      : "d"(segment)
      : "memory");
}

void CopyFar(uint16_t dstSegment, uint16_t dstOffset, uint16_t srcSegment,
             uint16_t srcOffset, uint16_t count) {
  asm volatile(
      "pushw %%es\n\t"
      "pushw %%ds\n\t"
      "movw %w3, %%es\n\t"
      "movw %w4, %%ds\n\t" COPY_BYTES
      "popw %%ds\n\t"
      "popw %%es"
      : "+D"(dstOffset), "+S"(srcOffset), "+c"(count)
      : "a"(dstSegment), "d"(srcSegment)
      : "memory");
}

#undef COPY_BYTES

// In the tiny model a near pointer is the offset in DS.
uint32_t LinearAddress(const void *data) {
  uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return (uint32_t(ds) << 4) +
         static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

}  // namespace machine
