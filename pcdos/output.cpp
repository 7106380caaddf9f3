// The records the DOS writes to its output port for the host side, and the
// end of the run.
#include <cstddef>

#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "pcdos/pcdos.h"

namespace pcdos {

void PutByte(uint8_t b) {
  if (Run.outputPort == uint8_t(OutputPort::Parallel)) {
    machine::PortOut(ParallelData, b);
    machine::PortOut(ParallelControl, 0x0D);  // strobe
    machine::PortOut(ParallelControl, 0x0C);
  } else {
    machine::PortOut(pc::debugcon::Port, b);
  }
}

void PutText(const char *text) {
  for (; *text; ++text) PutByte(uint8_t(*text));
}

namespace {
constexpr char Digits[] = "0123456789ABCDEF";
}

void PutHexDigits(uint16_t value, uint8_t digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    PutByte(uint8_t(Digits[(value >> shift) & 15]));
}

void PutHex(uint32_t value) {
  PutByte(' ');
  bool started = false;
  for (int shift = 28; shift >= 0; shift -= 4) {
    const uint8_t d = uint8_t((value >> shift) & 15);
    if (d || started || shift == 0) PutByte(uint8_t(Digits[d]));
    started |= d != 0;
  }
}

void BeginRecord(Record kind) {
  PutByte(uint8_t(RecordMark));
  PutByte(uint8_t(kind));
}

void EndLine() {
  PutByte('\n');
}

namespace {

constexpr uint16_t Glyph80 = 0x80 * 32;  // in plane 2, 32 bytes a glyph

void PutFar(uint16_t segment, uint16_t offset, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i)
    PutByte(machine::PeekByte(segment, uint16_t(offset + i)));
}

// The firmware's own 8x16 font (10h 1130h, BH 06h): ES:BP.
machine::FarPtr RomFont() {
  uint16_t es, bp;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "int $0x10\n\t"
      "movw %%es, %w0\n\t"
      "movw %%bp, %w1\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      : "=r"(es), "=r"(bp)
      : "a"(uint16_t(0x1130)), "b"(uint16_t(0x0600))
      : "ecx", "edx", "memory");
  return {bp, es};
}

struct VgaRegister {
  uint16_t port;
  uint8_t index, value;
};
// Plane 2, the glyphs, at A000h for the CPU: written to it alone, read from
// it, sequential addresses, 64 KiB there.
constexpr VgaRegister GlyphPlaneMapped[] = {
    {pc::video::SequencerPort, pc::video::SeqMapMask, 0x04},
    {pc::video::SequencerPort, pc::video::SeqMemoryMode, 0x07},
    {pc::video::GraphicsPort, pc::video::GfxReadMap, 0x02},
    {pc::video::GraphicsPort, pc::video::GfxMode, 0x00},
    {pc::video::GraphicsPort, pc::video::GfxMisc, 0x04},
};
// Text mode's mapping: planes 0 and 1 odd/even at B800h.
constexpr VgaRegister TextModeMapped[] = {
    {pc::video::SequencerPort, pc::video::SeqMapMask, 0x03},
    {pc::video::SequencerPort, pc::video::SeqMemoryMode, 0x03},
    {pc::video::GraphicsPort, pc::video::GfxReadMap, 0x00},
    {pc::video::GraphicsPort, pc::video::GfxMode, 0x10},
    {pc::video::GraphicsPort, pc::video::GfxMisc, 0x0E},
};

template <size_t N>
void SetVgaRegisters(const VgaRegister (&registers)[N]) {
  for (const VgaRegister &r : registers)
    machine::PortOutWord(r.port, uint16_t(r.value << 8 | r.index));
}

// Whether the character generator's glyph 80h differs from the firmware's:
// the program loaded its own. Plane 2 is mapped at A000h for the look and
// the text-mode mapping is put back after it.
bool OwnGlyphsLoaded() {
  if (machine::PeekByte(pc::bda::Segment, pc::bda::VideoMode) ==
      pc::video::MonochromeMode)
    return false;
  const machine::FarPtr rom = RomFont();
  uint8_t glyph[16];
  SetVgaRegisters(GlyphPlaneMapped);
  machine::CopyFromFar(glyph, 0xA000, Glyph80, sizeof glyph);
  SetVgaRegisters(TextModeMapped);
  for (uint16_t i = 0; i < sizeof glyph; ++i)
    if (glyph[i] !=
        machine::PeekByte(rom.segment, uint16_t(rom.offset + 0x80 * 16 + i)))
      return true;
  return false;
}

}  // namespace

void ReportScreen() {
  const uint8_t mode = machine::PeekByte(pc::bda::Segment, pc::bda::VideoMode);
  BeginRecord(Screen);
  EndLine();
  PutFar(pc::video::TextSegment(mode), 0, ScreenCells * 2);
  PutFar(pc::bda::Segment, pc::bda::CursorPos, 2);
  // Start line bit 5, or a start line below the end line, hides it.
  const uint16_t shape =
      machine::PeekWord(pc::bda::Segment, pc::bda::CursorShape);
  const uint8_t start = uint8_t(shape >> 8), end = uint8_t(shape);
  PutByte((start & 0x20) || (start & 0x1F) > (end & 0x1F) ? 0 : 1);
  PutByte(OwnGlyphsLoaded() ? 1 : 0);
}

void FailRun(const char *text) {
  BeginRecord(Failure);
  PutByte(' ');
  PutText(text);
  EndLine();
  SwitchOff();
}

void FailCall(uint8_t vector, uint16_t ax, const char *text) {
  BeginRecord(Failure);
  PutText(" INT ");
  PutHexDigits(vector, 2);
  PutText("h AX=");
  PutHexDigits(ax, 4);
  PutText("h: ");
  PutText(text);
  EndLine();
  SwitchOff();
}

void SwitchOff() {
  BeginRecord(Done);
  EndLine();
  machine::PortOut(DebugExitPort, 0);
  for (const char *s = "Shutdown"; *s; ++s)
    machine::PortOut(ShutdownPort, uint8_t(*s));
  for (;;) asm volatile("cli\n\thlt");
}

}  // namespace pcdos
