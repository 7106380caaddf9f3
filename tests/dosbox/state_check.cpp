// STATECHK: runs the program named on its command line (DOS EXEC, 4B00h)
// and checks that the machine state the console borrows is as before it:
// the interrupt 1Bh, 01h and 03h vectors, DOS extended Ctrl-Break checking
// and the cursor shape, and the keyboard buffer's head and tail. Before the
// run it turns checking on and sets a cursor shape of its own, so that a
// program that leaves its own values behind is caught. One line per check
// on the screen ("same" or "CHANGED"), then "STATE RESTORED" or "STATE
// CHANGED" and the program's exit code. Exit code 0 when everything is as
// before, 1 when something changed, 2 when the program could not be run.
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "disk/machine/program_main.h"

using namespace machine;

extern "C" {
// The stack across EXEC, which older DOS versions do not keep.
uint32_t statechkSavedEsp;
uint16_t statechkSavedSs;
}

namespace {

struct State {
  FarPtr vectors[3];
  uint8_t breakState;
  uint16_t cursorShape;
  uint16_t keyHead, keyTail;
};

constexpr uint8_t Vectors[3] = {0x1B, 0x01, 0x03};
constexpr uint8_t ProbeShapeStart = 0x02, ProbeShapeEnd = 0x0C;

State Take() {
  State s;
  for (int i = 0; i < 3; ++i) s.vectors[i] = DosGetVector(Vectors[i]);
  s.breakState = DosGetBreak();
  const CursorRegs c = VideoGetCursor(0);
  s.cursorShape = uint16_t(c.ch << 8 | c.cl);
  s.keyHead = PeekWord(0x40, 0x1A);
  s.keyTail = PeekWord(0x40, 0x1C);
  return s;
}

void Print(const char *s) {
  for (; *s; ++s) VideoTeletype(uint8_t(*s), 0);
}

void PrintHex(uint16_t value) {
  char digits[5];
  for (int i = 3; i >= 0; --i) {
    const uint8_t d = value & 0xF;
    digits[i] = char(d < 10 ? '0' + d : 'A' + d - 10);
    value = uint16_t(value >> 4);
  }
  digits[4] = 0;
  Print(digits);
}

bool Check(const char *what, uint16_t before, uint16_t after) {
  Print(what);
  Print(" ");
  PrintHex(before);
  Print(before == after ? " same\r\n" : " CHANGED to ");
  if (before != after) {
    PrintHex(after);
    Print("\r\n");
  }
  return before == after;
}

// DOS EXEC of name with an empty command tail; returns the program's exit
// code (4Dh) or -1 when DOS refused to run it.
int Run(const char *name) {
  static char tail[2] = {0, '\r'};
  static uint16_t block[7];
  block[0] = 0;  // the environment of this program
  block[1] = uint16_t(reinterpret_cast<uintptr_t>(tail));
  block[2] = DosGetPsp();
  block[3] = 0x5C;  // the PSP's two FCBs
  block[4] = DosGetPsp();
  block[5] = 0x6C;
  block[6] = DosGetPsp();
  uint16_t ax = 0x4B00, bx = uint16_t(reinterpret_cast<uintptr_t>(block));
  uint16_t dx = uint16_t(reinterpret_cast<uintptr_t>(name));
  uint8_t failed;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movl %%esp, %%cs:statechkSavedEsp\n\t"
      "movw %%ss, %%cs:statechkSavedSs\n\t"
      "int $0x21\n\t"
      "cli\n\t"
      "movw %%cs:statechkSavedSs, %%ss\n\t"
      "movl %%cs:statechkSavedEsp, %%esp\n\t"
      "sti\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp\n\t"
      "setc %%cl\n\t"
      : "+a"(ax), "+b"(bx), "+d"(dx), "=c"(failed)
      :
      : "esi", "edi", "memory", "cc");
  if (failed) return -1;
  uint16_t code = 0x4D00;
  asm volatile("int $0x21" : "+a"(code) : : "cc");
  return code & 0xFF;
}

}  // namespace

void ProgramMain() {
  uint8_t tail[1 + pc::psp::TailBytes];
  CopyFromFar(tail, DosGetPsp(), pc::psp::Tail, sizeof tail);
  char name[128];
  uint8_t n = 0;
  for (uint8_t i = 1; i <= tail[0] && i <= pc::psp::TailLength; ++i)
    if (tail[i] != ' ' && tail[i] != '\r') name[n++] = char(tail[i]);
  name[n] = 0;

  const uint8_t originalBreak = DosGetBreak();
  const CursorRegs originalCursor = VideoGetCursor(0);
  const uint8_t mode = VideoGetMode().al;
  DosSetBreak(1);
  VideoSetCursorShape(mode, ProbeShapeStart, ProbeShapeEnd);

  const State before = Take();
  const int code = Run(name);
  const State after = Take();

  Print("\r\n");  // the program may leave the cursor inside a line
  bool same = true;
  for (int i = 0; i < 3; ++i) {
    const char *names[3] = {"int 1Bh segment", "int 01h segment",
                            "int 03h segment"};
    const char *offsets[3] = {"int 1Bh offset", "int 01h offset",
                              "int 03h offset"};
    same &=
        Check(names[i], before.vectors[i].segment, after.vectors[i].segment);
    same &=
        Check(offsets[i], before.vectors[i].offset, after.vectors[i].offset);
  }
  same &= Check("break checking", before.breakState, after.breakState);
  same &= Check("cursor shape", before.cursorShape, after.cursorShape);
  same &= Check("keyboard head", before.keyHead, after.keyHead);
  same &= Check("keyboard tail", before.keyTail, after.keyTail);

  DosSetBreak(originalBreak);
  VideoSetCursorShape(mode, originalCursor.ch, originalCursor.cl);
  if (code < 0) {
    Print("could not run the program\r\n");
    DosExit(2);
  }
  Print(same ? "STATE RESTORED, exit code " : "STATE CHANGED, exit code ");
  PrintHex(uint16_t(code));
  Print("\r\n");
  DosExit(same ? 0 : 1);
}
