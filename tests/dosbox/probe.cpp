// PROBE: exercises the real-mode seam in DOSBox and shows one line per
// check on the text screen ("ok" or "FAIL" and the values seen). Exit code 42
// when every check passed, else the number of failed checks. The rig mounts
// a hard-drive image as 80h whose first sector starts with "PROBEIMG"; the
// probe writes "SEAM WROTE SECTOR 2" into its second sector.
#include "disk/machine/machine.h"
#include "disk/machine/program_main.h"

using namespace machine;

extern "C" {
// Declared by hand because no standard header is included; decltype(sizeof 0) names the compiler's
// own size type without needing one.
void *memcpy(void *dst, const void *src, decltype(sizeof 0) count);
void *memset(void *dst, int value, decltype(sizeof 0) count);
void *memmove(void *dst, const void *src, decltype(sizeof 0) count);
}

// The entry the mouse driver holds, fetched back with 14h (exchange
// handlers) and called far through CS.
extern "C" FarPtr probeMouseEntry;
// Kept outside the unnamed namespace with C linkage so that the assembly in CallMouseEntry can
// name the symbol directly. It is read through CS because DS holds 0040h at that moment.
FarPtr probeMouseEntry;

namespace {

bool Equal(const void *a, const void *b, uint16_t count) {
  const uint8_t *x = static_cast<const uint8_t *>(a);
  const uint8_t *y = static_cast<const uint8_t *>(b);
  for (uint16_t i = 0; i < count; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

// ---- Output: lines straight into video memory

uint8_t row = 0;
// Becomes the exit code, so it must not reach 42. Ten checks each call EndLine once, which limits
// it to 10.
uint8_t failures = 0;
char line[80];
// Characters collected in line so far. Put and PutHex append, EndLine shows the line and sets this
// back to 0, so a check that skipped EndLine would run into the next one's line.
uint8_t length = 0;

// Drops whatever would pass column 80, without an error.
void Put(const char *s) {
  while (*s && length < 80) line[length++] = *s++;
}

// Prints the lowest digits of value, highest digit first. For four digits the shift runs 12, 8, 4,
// 0 and stops at -4, which is why it must be signed. Higher bits are cut off: 0x1234 with two
// digits prints 34.
void PutHex(uint32_t value, uint8_t digits) {
  for (int8_t shift = static_cast<int8_t>((digits - 1) * 4); shift >= 0;
       shift = static_cast<int8_t>(shift - 4)) {
    if (length < 80) line[length++] = "0123456789ABCDEF"[(value >> shift) & 15];
  }
}

// The verdict is appended like other text, so an overlong line could lose it, but the failure is
// still counted. The row is padded to 80 cells so that old screen contents do not show through.
void EndLine(bool ok) {
  Put(ok ? " ok" : " FAIL");
  if (!ok) ++failures;
  for (uint8_t col = 0; col < 80; ++col) {
    uint8_t c = col < length ? static_cast<uint8_t>(line[col]) : ' ';
    // A row is 80 cells of two bytes, hence 160. The low byte is the character and the high byte
    // 07h is grey on black.
    PokeWord(0xB800, static_cast<uint16_t>(row * 160 + col * 2),
             static_cast<uint16_t>(0x0700 | c));
  }
  ++row;
  length = 0;
}

// ---- Start-up: a dynamic initialiser and .bss

volatile uint16_t initSource = 0x1234;
// Reading a volatile forces the addition to happen at run time, so initialised holds 0x1235 only
// if the start-up code ran the initialisers.
uint16_t InitValue() {
  return static_cast<uint16_t>(initSource + 1);
}
uint16_t initialised = InitValue();
// Nothing may write here: CheckStartup takes any nonzero byte as proof that .bss was not cleared.
uint8_t zeroArea[256];

// In a .COM program the PSP, code and data share one segment, so the PSP segment must equal CS.
// CallMouseEntry depends on this when it reads a variable through CS.
void CheckStartup() {
  bool zero = true;
  for (uint8_t b : zeroArea) zero = zero && b == 0;
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  Put("START init ");
  PutHex(initialised, 4);
  Put(zero ? " bss zero" : " bss dirty");
  Put(DosGetPsp() == cs ? " psp=cs" : " psp!=cs");
  EndLine(initialised == 0x1235 && zero && DosGetPsp() == cs);
}

// ---- Library functions the compiler calls

// Sizes the compiler cannot see, so that the calls are made.
volatile uint16_t eight = 8, three = 3, four = 4, sixteen = 16;

// The first move turns 0123456789 into 0101234567; a plain forward byte copy would give
// 0101010101. The second copies "101" to the front, giving 1011234567. After memset the '2' at
// index 4 shows that it stopped after four bytes.
void CheckMemoryFunctions() {
  char buffer[16] = "0123456789";
  memmove(buffer + 2, buffer, eight);  // overlapping upwards
  memmove(buffer, buffer + 1, three);  // overlapping downwards
  bool moved = Equal(buffer, "1011234567", 10);
  memset(buffer, 'x', four);
  char copy[16];
  memcpy(copy, buffer, sixteen);
  bool set = copy[0] == 'x' && copy[3] == 'x' && copy[4] == '2';
  Put("MEMORY memmove memset memcpy");
  EndLine(moved && set);
}

// ---- DOS

void CheckDos() {
  DosVersionRegs v = DosGetVersion();
  DosTimeRegs t = DosGetTime();
  // The user's setting is kept and put back below, since both states are forced in between.
  uint8_t oldBreak = DosGetBreak();
  DosSetBreak(1);
  uint8_t on = DosGetBreak();
  DosSetBreak(0);
  uint8_t off = DosGetBreak();
  DosSetBreak(oldBreak);
  // Drives count from 1 here, so 3 is C:.
  DosIoctlRegs remote = DosIsDriveRemote(3);
  Put("DOS ");
  PutHex(v.al, 2);
  Put(".");
  PutHex(v.ah, 2);
  Put(" break ");
  PutHex(on, 1);
  PutHex(off, 1);
  Put(" remote C: ");
  Put(remote.carry ? "carry" : "clear");
  EndLine(v.al == 5 && v.ah == 0 && t.ch < 24 && t.cl < 60 && t.dh < 60 &&
          t.dl < 100 && on == 1 && off == 0 && !remote.carry);
}

void CheckHeap() {
  DosMemoryRegs block = DosAllocate(0x100);  // 4 KiB
  // FFFFh paragraphs is almost 1 MiB and cannot be granted. DOS must answer with error 8 and the
  // size of the largest free block in BX.
  DosMemoryRegs huge = DosAllocate(0xFFFF);
  bool ok = !block.carry && huge.carry && huge.ax == 8 && huge.bx > 0x100;
  if (!block.carry) {
    uint16_t seg = block.ax;
    static const char pattern[] = "far memory";
    CopyToFar(seg, 0x10, pattern, sizeof pattern);
    PokeByte(seg, 0x10, 'F');
    PokeWord(seg, 0x20, 0xBEEF);
    // The 20h bytes from 10h land at 801h to 820h, so the word stored at 20h reappears at 811h,
    // with its high byte BEh at 812h.
    CopyFar(seg, 0x801, seg, 0x10, 0x20);  // odd length and offset
    char back[sizeof pattern];
    CopyFromFar(back, seg, 0x801, sizeof pattern);
    ok = ok && Equal(back, "Far memory", sizeof pattern) &&
         PeekWord(seg, 0x811) == 0xBEEF && PeekByte(seg, 0x812) == 0xBE;
    // Characters as cells, and a count of 0 that writes nothing.
    PokeWord(seg, 0x906, 0x1234);
    // Each character becomes a word with the attribute on top: 'a' (61h) gives 1E61h. Three cells
    // fill 900h to 905h, so the marker at 906h also catches a write that runs too far.
    CopyCharsToFar(seg, 0x900, "abc", 3, 0x1E);
    CopyCharsToFar(seg, 0x906, "z", 0, 0x1E);
    ok = ok && PeekWord(seg, 0x900) == 0x1E61 &&
         PeekWord(seg, 0x902) == 0x1E62 && PeekWord(seg, 0x904) == 0x1E63 &&
         PeekWord(seg, 0x906) == 0x1234;
    // Shrinks the block from 4 KiB to 2 KiB; the tests above use offsets up to 907h, so they must
    // come first.
    ok = ok && !DosResize(seg, 0x80).carry;
    ok = ok && !DosFree(seg).carry;
  }
  Put("HEAP alloc ");
  Put(block.carry ? "failed" : "done");
  Put(" too big ");
  PutHex(huge.ax, 4);
  EndLine(ok);
}

// ---- Firmware

void CheckVideo() {
  VideoModeRegs mode = VideoGetMode();
  DisplayCombinationRegs dcc = VideoGetDisplayCombination();
  uint8_t ega = VideoGetEgaInfo();
  CursorRegs before = VideoGetCursor(0);
  VideoSetCursorShape(mode.al, 0x02, 0x05);
  VideoSetCursorPos(0, 12, 34);
  CursorRegs moved = VideoGetCursor(0);
  VideoSetCursorShape(mode.al, before.ch, before.cl);
  // Row 21 lies below the probe's own lines, which end at row 10. Three teletype characters from
  // column 0 must leave the cursor at column 3.
  VideoSetCursorPos(0, 21, 0);
  VideoTeletype('T', 0);
  VideoTeletype('T', 0);
  VideoTeletype('Y', 0);
  CursorRegs after = VideoGetCursor(0);
  static const uint8_t glyph[16] = {
      0, 0, 0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x7E, 0x3C, 0x18, 0, 0, 0, 0, 0, 0};
  // Nothing reads the glyph back, so the verdict below does not cover this call.
  VideoLoadUserFont(glyph, 1, 0xFE, 16, 0);
  Put("VIDEO mode ");
  PutHex(mode.al, 2);
  Put(" cols ");
  PutHex(mode.ah, 2);
  Put(" dcc ");
  PutHex(dcc.al, 2);
  PutHex(dcc.bl, 2);
  Put(" ega ");
  PutHex(ega, 2);
  Put(" shape ");
  PutHex(before.ch, 2);
  PutHex(before.cl, 2);
  Put(" set ");
  PutHex(moved.ch, 2);
  PutHex(moved.cl, 2);
  Put(" at ");
  PutHex(moved.dh, 2);
  PutHex(moved.dl, 2);
  Put(" tty ");
  PutHex(after.dh, 2);
  PutHex(after.dl, 2);
  EndLine(mode.al == 3 && mode.ah == 80 && dcc.al == 0x1A && dcc.bl == 8 &&
          moved.ch == 2 && moved.cl == 5 && moved.dh == 12 && moved.dl == 34 &&
          after.dh == 21 && after.dl == 3);
}

void CheckKeys() {
  // The rig typed 316E (n) and 1C0D (Enter) before the probe started.
  uint16_t first = KeyRead();
  // KeyCheck must only look: the same 1C0D has to come back from the KeyRead that follows. The
  // buffer must then be empty, so the third key read can only be the one stored here.
  KeyCheckRegs waiting = KeyCheck();
  uint16_t second = KeyRead();
  KeyCheckRegs empty = KeyCheck();
  uint8_t stored = KeyStore(0x2E63);
  KeyCheckRegs own = KeyCheck();
  uint16_t third = KeyRead();
  Put("KEYS ");
  PutHex(first, 4);
  Put(" ");
  PutHex(second, 4);
  Put(" ");
  PutHex(third, 4);
  EndLine(first == 0x316E && waiting.ready && waiting.ax == 0x1C0D &&
          second == 0x1C0D && !empty.ready && stored == 0 && own.ready &&
          third == 0x2E63);
}

void CheckMachine() {
  uint8_t model = PeekByte(0xF000, 0xFFFE);
  uint16_t windows = Multiplex(0x1600);
  // The CMOS index goes to port 70h before the value is read from 71h. The value is shown but not
  // judged, and the same goes for the IDE word.
  PortOut(0x70, 0x12);
  uint8_t cmos = PortIn(0x71);
  uint16_t ide = PortInWord(0x1F0);
  bool waited = !BiosWait(0, 1000);
  Put("MACHINE model ");
  PutHex(model, 2);
  Put(" 2F/1600 ");
  PutHex(windows, 4);
  Put(" cmos12 ");
  PutHex(cmos, 2);
  Put(" ide ");
  PutHex(ide, 4);
  Put(waited ? " wait" : " nowait");
  // FCh is the AT-class model byte, and a low byte of 0 from 2F/1600 means that Windows is not
  // running.
  EndLine(model == 0xFC && (windows & 0xFF) == 0 && waited);
}

uint8_t sector[512];

void CheckDisk() {
  DriveParamsRegs hd = DiskGetParams(0x80, 0, 0);
  // Drive 81h must be absent. The values passed for CX and DH are markers that must come back
  // unchanged along with the error.
  DriveParamsRegs none = DiskGetParams(0x81, 0x1234, 0x56);
  Status reset = DiskReset(0x80);
  Status read = DiskTransfer(0x02, 1, 0x0001, 0, 0x80, sector);
  bool signature = Equal(sector, "PROBEIMG", 8);
  static const char mark[] = "SEAM WROTE SECTOR 2";
  // The buffer is reused for the write, so the signature had to be compared before this line.
  memset(sector, 0, sizeof sector);
  memcpy(sector, mark, sizeof mark);
  Status write = DiskTransfer(0x03, 1, 0x0002, 0, 0x80, sector);
  Put("DISK 80: ");
  PutHex(hd.ah, 2);
  Put(" cx ");
  PutHex(hd.cx, 4);
  Put(" dh ");
  PutHex(hd.dh, 2);
  Put(" dl ");
  PutHex(hd.dl, 2);
  Put(" 81: ");
  PutHex(none.ah, 2);
  Put(none.carry ? " carry" : " clear");
  Put(" cx ");
  PutHex(none.cx, 4);
  Put(" dh ");
  PutHex(none.dh, 2);
  Put(signature ? " read" : " noread");
  // CX 093F packs the highest cylinder, 9, in CH and 63 sectors in CL; DH 0F is the highest head.
  // That makes 10 cylinders, 16 heads and 63 sectors per track.
  EndLine(!hd.carry && hd.cx == 0x093F && hd.dh == 0x0F && hd.dl == 1 &&
          none.carry && none.ah == 0x07 && none.cx == 0x1234 &&
          none.dh == 0x56 && !reset.carry && !read.carry && signature &&
          !write.carry);
}

// ---- Entry stubs

constexpr uint8_t StubVector = 0x60;
constexpr uint8_t IretVector = 0x61;
uint16_t interruptCalls = 0;

// If the stub did not stop the nested call, this would recurse until the stack ran out. With the
// guard, each outer int 60h adds exactly one to the count.
void InterruptHandler() {
  ++interruptCalls;
  // Entering the same stub again returns at once.
  asm volatile("int $0x60" : : : "memory");
}

// Issues int 60h (or 61h) with DS = ES = 0040h and a known value in every
// 32-bit register; true when all of them came back.
template <uint8_t Vector>
bool InterruptKeepsRegisters() {
  uint16_t ok;
  // The two halves of every value differ, so a stub that saves only 16 bits is caught. DS and ES
  // are compared last because they pass through AX, whose value must be checked first. Both
  // outcomes meet at label 2, so the pushed registers are popped either way. The memory clobber
  // makes the compiler reload interruptCalls afterwards.
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movw $0x0040, %%ax\n\t"
      "movw %%ax, %%ds\n\t"
      "movw %%ax, %%es\n\t"
      "movl $0x11112222, %%eax\n\t"
      "movl $0x33334444, %%ebx\n\t"
      "movl $0x55556666, %%ecx\n\t"
      "movl $0x77778888, %%edx\n\t"
      "movl $0x9999AAAA, %%esi\n\t"
      "movl $0xBBBBCCCC, %%edi\n\t"
      "movl $0xDDDDEEEE, %%ebp\n\t"
      "int %1\n\t"
      "cmpl $0x11112222, %%eax\n\t"
      "jne 1f\n\t"
      "cmpl $0x33334444, %%ebx\n\t"
      "jne 1f\n\t"
      "cmpl $0x55556666, %%ecx\n\t"
      "jne 1f\n\t"
      "cmpl $0x77778888, %%edx\n\t"
      "jne 1f\n\t"
      "cmpl $0x9999AAAA, %%esi\n\t"
      "jne 1f\n\t"
      "cmpl $0xBBBBCCCC, %%edi\n\t"
      "jne 1f\n\t"
      "cmpl $0xDDDDEEEE, %%ebp\n\t"
      "jne 1f\n\t"
      "movw %%ds, %%ax\n\t"
      "cmpw $0x0040, %%ax\n\t"
      "jne 1f\n\t"
      "movw %%es, %%ax\n\t"
      "cmpw $0x0040, %%ax\n\t"
      "jne 1f\n\t"
      "movw $1, %%ax\n\t"
      "jmp 2f\n"
      "1:\txorw %%ax, %%ax\n"
      "2:\tpopw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp"
      : "=a"(ok)
      : "i"(Vector)
      : "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
  return ok == 1;
}

// Issues int 60h on a stack in another segment.
void InterruptOnForeignStack(uint16_t segment) {
  // The old SS and ESP wait in BX and ECX, so the way back relies on the stub keeping registers.
  // ESP must be loaded directly after SS, as the processor holds off interrupts for just that one
  // instruction. The top, 400h, equals the 40h paragraphs the caller allocates.
  asm volatile(
      "movw %%ss, %%bx\n\t"
      "movl %%esp, %%ecx\n\t"
      "movw %w0, %%ss\n\t"
      "movl $0x0400, %%esp\n\t"
      "int $0x60\n\t"
      "movw %%bx, %%ss\n\t"
      "movl %%ecx, %%esp"
      :
      : "a"(segment)
      : "ebx", "ecx", "memory");
}

void CheckInterruptEntry() {
  FarPtr oldStub = DosGetVector(StubVector);
  FarPtr oldIret = DosGetVector(IretVector);
  FarPtr entry = InterruptEntry(InterruptHandler);
  bool same = InterruptEntry(InterruptHandler) == entry;
  DosSetVector(StubVector, entry);
  DosSetVector(IretVector, ReturnOnlyEntry());
  bool installed = DosGetVector(StubVector) == entry;
  bool kept = InterruptKeepsRegisters<StubVector>();
  // Taken before the foreign-stack call, so that it shows 1 and the final count shows 2.
  uint16_t direct = interruptCalls;
  DosMemoryRegs stack = DosAllocate(0x40);
  if (!stack.carry) {
    InterruptOnForeignStack(stack.ax);
    DosFree(stack.ax);
  }
  bool iretKept = InterruptKeepsRegisters<IretVector>();
  // Both vectors must be put back before the probe exits, or they would point into freed memory.
  DosSetVector(StubVector, oldStub);
  DosSetVector(IretVector, oldIret);
  Put("INTERRUPT calls ");
  PutHex(direct, 4);
  Put(" ");
  PutHex(interruptCalls, 4);
  Put(kept ? " regs kept" : " regs lost");
  Put(iretKept ? " iret kept" : " iret lost");
  EndLine(same && installed && kept && direct == 1 && !stack.carry &&
          interruptCalls == 2 && iretKept);
}

uint16_t mouseCalls = 0;
uint16_t mouseArgs[4];

void MouseHandler(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  ++mouseCalls;
  mouseArgs[0] = ax;
  mouseArgs[1] = bx;
  mouseArgs[2] = cx;
  mouseArgs[3] = dx;
}

// Takes the entry back from the driver (14h swaps in 0000:0000) and calls
// it far, as the driver would, with DS = 0040h.
bool CallMouseEntry() {
  uint16_t ax = 0x0014;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t es;
  // ES:DX and the event mask in CX go in as zero and come back as the previous handler and mask.
  // ES is passed through SI so that the compiler's own ES can be restored.
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "xorw %%si, %%si\n\t"
      "movw %%si, %%es\n\t"
      "int $0x33\n\t"
      "movw %%es, %%si\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      : "+a"(ax), "+c"(cx), "+d"(dx), "=S"(es)
      :
      : "ebx", "edi", "memory");
  probeMouseEntry = {dx, es};
  uint16_t kept;
  // AX is cleared after the call and raised to 1 only if ESI, EDX and DS survived. The arguments
  // are those of a driver event at 320, 200 (140h, C8h).
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "movw $0x0040, %%ax\n\t"
      "movw %%ax, %%ds\n\t"
      "movl $0x00000001, %%eax\n\t"
      "movl $0x00000002, %%ebx\n\t"
      "movl $0x00000140, %%ecx\n\t"
      "movl $0x000000C8, %%edx\n\t"
      "movl $0x12345678, %%esi\n\t"
      "lcallw *%%cs:probeMouseEntry\n\t"
      "xorw %%ax, %%ax\n\t"
      "cmpl $0x12345678, %%esi\n\t"
      "jne 1f\n\t"
      "cmpl $0x000000C8, %%edx\n\t"
      "jne 1f\n\t"
      "movw %%ds, %%bx\n\t"
      "cmpw $0x0040, %%bx\n\t"
      "jne 1f\n\t"
      "incw %%ax\n"
      "1:\tpopw %%ds\n\t"
      "popl %%ebp"
      : "=a"(kept)
      :
      : "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
  // The mask handed back must be the 1Fh that CheckMouse installed, which ties the fetched entry
  // to that call.
  return kept == 1 && (cx & 0xFF) == 0x1F;
}

void CheckMouse() {
  MouseResetRegs reset = MouseReset();
  MouseShowCursor();
  MouseHideCursor();
  MouseSetEventHandler(0x1F, MouseHandler);
  bool called = CallMouseEntry();
  // Leaves the driver without a pointer into this program once it has ended.
  MouseSetEventHandler(0, nullptr);
  Put("MOUSE ");
  PutHex(reset.ax, 4);
  Put(" ");
  PutHex(reset.bx, 4);
  Put(" event ");
  PutHex(mouseCalls, 2);
  for (uint16_t a : mouseArgs) {
    Put(" ");
    PutHex(a, 4);
  }
  EndLine(reset.ax == 0xFFFF && called && mouseCalls == 1 &&
          mouseArgs[0] == 1 && mouseArgs[1] == 2 && mouseArgs[2] == 0x140 &&
          mouseArgs[3] == 0xC8);
}

}  // namespace

void ProgramMain() {
  Put("SEAM PROBE");
  EndLine(true);
  CheckStartup();
  CheckMemoryFunctions();
  CheckDos();
  CheckHeap();
  CheckVideo();
  CheckKeys();
  CheckMachine();
  CheckDisk();
  CheckInterruptEntry();
  CheckMouse();
  DosIdle();
  DosExit(failures == 0 ? 42 : failures);
}
