// The boot: the run block, the store, the environment and the PSP, the
// vectors, then the program; and the program's end.
#include "disk/machine/machine.h"
#include "dos/layout.h"
#include "dos/names.h"
#include "dos/services.h"
#include "pcdos/pcdos.h"

extern "C" {
// Kept in .data because the startup code stores DL here before it zeroes .bss, which would wipe
// the value.
uint8_t pcdos_boot_drive __attribute__((section(".data")));
// The linker sets this symbol's address to the paragraph count, so the code uses the address
// itself as a number and never reads through it.
extern char __program_paragraphs[];  // com.ld: the DOS's paragraphs
}

namespace pcdos {

RunBlock Run;
uint16_t ProgramSegment;

namespace {

constexpr uint16_t PspBytes = dos::psp::Bytes;
// The sum is 322 bytes, which rounds up to 21 paragraphs (336 bytes).
constexpr uint16_t EnvironmentParagraphs = (256 + 2 + 64 + 15) / 16;

// A vector is four bytes at vector * 4, offset first: 21h has its offset at 84h and its segment at
// 86h.
void Install(uint8_t vector, void (*entry)()) {
  const uint16_t at = uint16_t(vector * 4);
  machine::PokeWord(0, at, uint16_t(reinterpret_cast<uintptr_t>(entry)));
  machine::PokeWord(0, uint16_t(at + 2), DosSegment);
}

void ReadRunBlock() {
  static_assert(sizeof(RunBlock) <= BounceBytes);
  if (!ReadCd(RunBlockSector, 1, Bounce)) FailRun("the CD could not be read");
  const uint8_t *b = Bounce;
  uint8_t *r = reinterpret_cast<uint8_t *>(&Run);
  // The block is copied out because later CD reads, such as those in LoadStore, overwrite Bounce.
  for (uint16_t i = 0; i < sizeof(RunBlock); ++i) r[i] = b[i];
  for (uint8_t i = 0; i < sizeof RunMagic; ++i)
    if (Run.magic[i] != RunMagic[i]) FailRun("no run block on the CD");
}

// The strings, then a count of 1 and the program's path, as DOS 3 and
// later keep them.
uint16_t BuildEnvironment(uint16_t segment) {
  uint16_t at = 0;
  for (; at < sizeof Run.environment; ++at) {
    machine::PokeByte(segment, at, uint8_t(Run.environment[at]));
    if (at && !Run.environment[at] && !Run.environment[at - 1]) break;
  }
  machine::PokeWord(segment, ++at, dos::environment::PathCount);
  at = uint16_t(at + 2);
  for (uint8_t i = 0; i < sizeof Run.programPath; ++i, ++at) {
    machine::PokeByte(segment, at, uint8_t(Run.programPath[i]));
    if (!Run.programPath[i]) break;
  }
  return segment;
}

void BuildPsp(uint16_t segment, uint16_t environment, uint16_t top) {
  namespace psp = dos::psp;
  for (uint16_t i = 0; i < PspBytes; ++i) machine::PokeByte(segment, i, 0);
  machine::PokeWord(segment, psp::Int20, 0x20CD);
  machine::PokeWord(segment, psp::MemoryTop, top);
  for (uint8_t v = 0x22; v <= 0x24; ++v)  // as installed; DOS restores them
    for (uint8_t i = 0; i < 4; ++i)
      machine::PokeByte(segment,
                        uint16_t(psp::SavedVectors + (v - 0x22) * 4 + i),
                        machine::PeekByte(0, uint16_t(v * 4 + i)));
  machine::PokeWord(segment, psp::Parent, segment);  // its own parent
  const uint8_t handles[5] = {1, 1, 1, 0, 2};        // CON, CON, CON, AUX, PRN
  for (uint8_t i = 0; i < psp::HandleCount; ++i)
    machine::PokeByte(segment, uint16_t(psp::Handles + i),
                      i < 5 ? handles[i] : 0xFF);
  machine::PokeWord(segment, psp::Environment, environment);
  machine::PokeWord(segment, psp::HandleTableSize, psp::HandleCount);
  machine::PokeWord(segment, psp::HandleTablePointer, psp::Handles);
  machine::PokeWord(segment, uint16_t(psp::HandleTablePointer + 2), segment);
  machine::PokeByte(segment, psp::DosCall, 0xCD);  // INT 21h, RETF
  machine::PokeByte(segment, psp::DosCall + 1, 0x21);
  machine::PokeByte(segment, psp::DosCall + 2, 0xCB);
  for (uint16_t fcb = psp::Fcb1; fcb <= psp::Fcb2; fcb = uint16_t(fcb + 0x10))
    for (uint8_t i = 1; i <= dos::FormLength; ++i)
      machine::PokeByte(segment, uint16_t(fcb + i), ' ');
  machine::PokeByte(segment, psp::Tail, Run.tailLength);
  for (uint8_t i = 0; i < pc::psp::TailBytes; ++i)
    machine::PokeByte(segment, uint16_t(psp::Tail + 1 + i),
                      uint8_t(Run.tail[i]));
}

void LoadProgram(uint16_t segment) {
  constexpr uint16_t PerRead = BounceBytes / CdSectorBytes;
  // The two bytes held back are the zero word at FFFEh, so even the largest program cannot cover
  // it.
  static_assert(MaxProgramBytes == 0x10000 - PspBytes - 2);
  if (Run.programSize > MaxProgramBytes)
    FailRun("the program is too large for a .COM");
  for (uint32_t done = 0, sector = Run.programSector; done < Run.programSize;
       done += BounceBytes, sector += PerRead) {
    if (!ReadCd(sector, PerRead, Bounce)) FailRun("the CD could not be read");
    const uint32_t left = Run.programSize - done;
    // Whole bounce buffers are read, but the last copy is cut to the bytes left, so nothing past
    // the program's size is written.
    machine::CopyToFar(segment, uint16_t(PspBytes + done), Bounce,
                       uint16_t(left < BounceBytes ? left : BounceBytes));
  }
}

// The firmware's boot messages go: the program starts on a clear 80 x 25
// colour screen with the cursor at the top left (10h 00h, mode 3).
void ClearScreen() {
  uint16_t ax = 0x0003;
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(ax)
               :
               : "ebx", "ecx", "edx", "esi", "edi", "memory");
}

uint16_t MemoryTop() {
  uint16_t kib;
  asm volatile("pushl %%ebp\n\tint $0x12\n\tpopl %%ebp"
               : "=a"(kib)
               :
               : "ebx", "ecx", "edx", "esi", "edi", "memory");
  // A KiB is 64 paragraphs: 640 KiB gives segment A000h.
  return uint16_t(kib * 64);
}

// What the firmware reports for the hard drives (13h 08h), for the host
// side to compare with the images: a firmware may keep cylinders back.
void ReportGeometry() {
  for (uint8_t drive = 0x80; drive <= 0x81; ++drive) {
    const machine::DriveParamsRegs r = machine::DiskGetParams(drive, 0, 0);
    if (r.carry || r.ah != 0) continue;
    const uint16_t cx = r.cx;
    BeginRecord(Geometry);
    PutHex(drive);
    PutHex(uint32_t(((cx & 0xC0) << 2 | cx >> 8) + 1));
    PutHex(uint32_t(r.dh) + 1);
    PutHex(cx & 0x3F);
    EndLine();
  }
}

}  // namespace

// The exit code, the screen and the files first: they are the program's,
// kept even when the state check below ends the run.
[[noreturn]] void EndProgram(uint8_t code) {
  BeginRecord(Exit);
  PutHex(code);
  EndLine();
  ReportScreen();
  ReportChangedFiles();
  CheckEndState();
  SwitchOff();
}

}  // namespace pcdos

extern "C" [[noreturn]] void pcdos_boot() {
  using namespace pcdos;
  ClearScreen();
  ReadRunBlock();
  LoadStore();
  const uint16_t dosEnd = uint16_t(
      DosSegment + uint16_t(reinterpret_cast<uintptr_t>(__program_paragraphs)));
  // Each block has its control block in the paragraph below it.
  const uint16_t environment = BuildEnvironment(uint16_t(dosEnd + 1));
  const uint16_t first = uint16_t(environment + EnvironmentParagraphs + 1);
  const uint16_t top = MemoryTop();
  ProgramSegment = Run.loadSegment ? Run.loadSegment : first;
  if (ProgramSegment < first || ProgramSegment > uint16_t(top - 0x1000))
    FailRun("the load segment is outside the free memory");
  InitMemory(environment, EnvironmentParagraphs, ProgramSegment, top);
  dos::SetProgram(ProgramSegment);
  dos::SetVersion(Run.dosMajor, Run.dosMinor);
  LoadProgram(ProgramSegment);
  ReportGeometry();
  Install(0x20, pcdos_int20_entry);
  Install(0x21, pcdos_int21_entry);
  Install(0x22, pcdos_int20_entry);
  // This DOS gives no character input and checks for no Ctrl-C, so it never
  // calls 23h; the vector only has to be there to be saved and given back.
  Install(0x23, pcdos_iret_entry);
  Install(0x24, pcdos_int24_entry);
  Install(0x28, Run.keyWaits ? pcdos_int28_entry : pcdos_iret_entry);
  Install(0x2F, pcdos_int2f_entry);
  if (Run.keyWaits) {
    pcdos_firmware_int16[0] = machine::PeekWord(0, 0x16 * 4);
    pcdos_firmware_int16[1] = machine::PeekWord(0, 0x16 * 4 + 2);
    Install(0x16, pcdos_int16_entry);
  }
  BuildPsp(ProgramSegment, environment, top);
  machine::PokeWord(ProgramSegment, 0xFFFE, 0);
  TakeStartState();
  StartProgram(ProgramSegment);
}
