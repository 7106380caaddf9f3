// The machine state a program borrows and must give back: every interrupt
// vector (1Bh, 23h, 24h and any other it hooks), DOS extended Ctrl-Break
// checking, the cursor shape and the keyboard buffer (its bytes, head and
// tail). Taken just before the program starts; at its end, after 22h-24h
// are put back from the PSP as DOS does, a difference ends the run.
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "dos/services.h"
#include "pcdos/pcdos.h"

namespace pcdos {

namespace {

constexpr uint16_t VectorBytes = 256 * 4;
constexpr uint16_t KeyBytes = pc::bda::KeyBufferEnd - pc::bda::KeyHead;

struct State {
  uint8_t vectors[VectorBytes];
  bool breakChecking;
  uint16_t cursorShape;
  uint8_t keys[KeyBytes];  // head, tail and the buffer (40:1Ah to 40:3Dh)
};
State Start, End;

void Take(State &s) {
  machine::CopyFromFar(s.vectors, 0, 0, VectorBytes);
  s.breakChecking = dos::BreakChecking();
  s.cursorShape = machine::PeekWord(pc::bda::Segment, pc::bda::CursorShape);
  machine::CopyFromFar(s.keys, pc::bda::Segment, pc::bda::KeyHead, KeyBytes);
}

// "the program did not give back WHAT", and the vector's number if any.
[[noreturn]] void NotGivenBack(const char *what, int vector = -1) {
  BeginRecord(Failure);
  PutText(" the program did not give back ");
  PutText(what);
  if (vector >= 0) {
    PutText(" ");
    PutHexDigits(uint16_t(vector), 2);
    PutText("h");
  }
  EndLine();
  SwitchOff();
}

// Vectors 22h-24h from PSP 0Ah-15h, as DOS restores them at a program's end.
void RestorePspVectors() {
  for (uint16_t i = 0; i < 12; ++i)
    machine::PokeByte(0, uint16_t(0x22 * 4 + i),
                      machine::PeekByte(ProgramSegment, uint16_t(0x0A + i)));
}

}  // namespace

void TakeStartState() {
  Take(Start);
}

void CheckEndState() {
  RestorePspVectors();
  Take(End);
  for (uint16_t i = 0; i < VectorBytes; ++i)
    if (Start.vectors[i] != End.vectors[i])
      NotGivenBack("the interrupt vector", i / 4);
  if (Start.breakChecking != End.breakChecking)
    NotGivenBack("DOS extended Ctrl-Break checking");
  if (Start.cursorShape != End.cursorShape) NotGivenBack("the cursor shape");
  for (uint16_t i = 0; i < KeyBytes; ++i)
    if (Start.keys[i] != End.keys[i]) NotGivenBack("the keyboard buffer");
}

}  // namespace pcdos
