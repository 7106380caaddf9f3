// Linear addresses, the firmware's block move and CD reads.
#include "pcdos/pcdos.h"

namespace pcdos {

uint8_t Bounce[BounceBytes];

uint32_t Linear(uint16_t segment, uint16_t offset) {
  // The sum is 32 bits wide, so it does not wrap at 1 MiB: FFFF:FFFF gives 10FFEFh.
  return (uint32_t(segment) << 4) + offset;
}

uint32_t LinearOf(const void *p) {
  // A pointer here is an offset in DosSegment, so offset 0100h becomes 7B00h + 100h = 7C00h.
  return Linear(DosSegment, uint16_t(reinterpret_cast<uintptr_t>(p)));
}

namespace {

// The descriptor table 15h 87h takes: the firmware fills entries 0, 1, 4
// and 5; 2 is the source, 3 the destination.
struct Descriptor {
  uint16_t limit;
  uint8_t base[3];
  uint8_t access;
  uint8_t limitHigh;
  uint8_t baseHigh;
} __attribute__((packed));
Descriptor Table[6];

void Describe(Descriptor &d, uint32_t base) {
  // Limit FFFFh in bytes spans 64 KiB, enough for 8000h words from base.
  d.limit = 0xFFFF;
  d.base[0] = uint8_t(base);
  d.base[1] = uint8_t(base >> 8);
  d.base[2] = uint8_t(base >> 16);
  d.access = 0x93;  // present, data, writable
  d.limitHigh = 0;
  d.baseHigh = uint8_t(base >> 24);
}

struct DiskAddressPacket {
  uint8_t size, reserved;
  uint16_t count, offset, segment;
  uint32_t sectorLow, sectorHigh;
} __attribute__((packed));
DiskAddressPacket Packet;

}  // namespace

bool MoveWords(uint32_t to, uint32_t from, uint16_t words) {
  if (words == 0) return true;
  // The table is reused, so entries the firmware filled in the last call are cleared first.
  for (Descriptor &d : Table) d = {};
  Describe(Table[2], from);
  Describe(Table[3], to);
  uint16_t ax = 0x8700;
  bool carry;
  // EBP is saved by hand because the compiler may be using it as its frame pointer.
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x15\n\t"
      "popl %%ebp"
      : "+a"(ax), "+c"(words), "=@ccc"(carry)
      : "S"(Table)
      : "ebx", "edx", "edi", "memory");
  // Success needs both signs: carry clear and a zero status in AH.
  return !carry && (ax >> 8) == 0;
}

bool ReadCd(uint32_t sector, uint16_t count, void *buffer) {
  // Only the offset of buffer is kept, so it must lie in the DOS's own segment.
  Packet = {sizeof(DiskAddressPacket),
            0,
            count,
            uint16_t(reinterpret_cast<uintptr_t>(buffer)),
            DosSegment,
            sector,
            0};
  uint16_t ax = 0x4200;
  bool carry;
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x13\n\t"
      "popl %%ebp"
      : "+a"(ax), "=@ccc"(carry)
      : "S"(&Packet), "d"(uint16_t(pcdos_boot_drive))
      : "ebx", "ecx", "edi", "memory");
  return !carry;
}

}  // namespace pcdos
