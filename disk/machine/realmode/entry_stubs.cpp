// Entry stubs: interrupt handlers, the mouse event handler and the bare IRET.
#include "entry_stubs.h"

#include <cstddef>

namespace machine {

namespace {

// One entry point: its handler, its own stack and the interrupted SS:ESP.
// The stubs below reach these fields by offset through CS (CS = DS).
struct Stub {
  uint32_t handler;   // 0: near address of the C++ handler, 0 when free
  uint32_t stackTop;  // 4: ESP on the private stack
  uint32_t savedEsp;  // 8: interrupted ESP, then SS (for lss)
  uint16_t savedSs;   // 12
  uint8_t busy;       // 14: set while the handler runs
  uint8_t unused;
};
static_assert(sizeof(Stub) == 16 && offsetof(Stub, handler) == 0 &&
              offsetof(Stub, stackTop) == 4 && offsetof(Stub, savedEsp) == 8 &&
              offsetof(Stub, savedSs) == 12 && offsetof(Stub, busy) == 14);

constexpr unsigned InterruptStubs = 4;
constexpr unsigned MouseStub = InterruptStubs;  // the last entry
// Room for the handler, the firmware it calls and hardware interrupts
// arriving on top of both.
constexpr unsigned StubStackBytes = 1024;

alignas(4) uint8_t stubStacks[InterruptStubs + 1][StubStackBytes];

uint16_t CodeSegment() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

}  // namespace

}  // namespace machine

extern "C" {
machine::Stub realmode_stubs[machine::InterruptStubs + 1];
void realmode_interrupt_stub0();
void realmode_interrupt_stub1();
void realmode_interrupt_stub2();
void realmode_interrupt_stub3();
void realmode_mouse_stub();
void realmode_return_only();
}

// Each stub enters with interrupts off. A stub already running returns at
// once; otherwise it switches to SS = CS and its own stack (the interrupted
// SS:ESP may be anyone's), saves every 32-bit register and DS, ES, loads DS
// and ES with the program's segment, clears DF and calls the handler.
// -m16 code is 32-bit code: calls and returns are calll/retl, the far returns
// are written lretw and iretw on purpose.
asm(R"(
    .text
    .macro REALMODE_ENTER n
    cmpb $0, %cs:realmode_stubs+16*\n+14
    jne 9f
    movb $1, %cs:realmode_stubs+16*\n+14
    movl %esp, %cs:realmode_stubs+16*\n+8
    movw %ss, %cs:realmode_stubs+16*\n+12
    pushw %cs
    popw %ss
    movl %cs:realmode_stubs+16*\n+4, %esp
    pushfl
    pushal
    pushw %ds
    pushw %es
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    cld
    .endm

    .macro REALMODE_LEAVE n
    popw %es
    popw %ds
    popal
    popfl
    lssl %cs:realmode_stubs+16*\n+8, %esp
    movb $0, %cs:realmode_stubs+16*\n+14
    .endm

    .macro REALMODE_INTERRUPT_STUB n
    .globl realmode_interrupt_stub\n
realmode_interrupt_stub\n:
    REALMODE_ENTER \n
    calll *%cs:realmode_stubs+16*\n
    REALMODE_LEAVE \n
9:  iretw
    .endm

    REALMODE_INTERRUPT_STUB 0
    REALMODE_INTERRUPT_STUB 1
    REALMODE_INTERRUPT_STUB 2
    REALMODE_INTERRUPT_STUB 3

    # The mouse driver calls far with AX event mask, BX buttons, CX column,
    # DX row; the handler takes them as four 32-bit arguments.
    .globl realmode_mouse_stub
realmode_mouse_stub:
    REALMODE_ENTER 4
    cmpl $0, realmode_stubs+16*4
    je 1f
    movzwl %dx, %edx
    pushl %edx
    movzwl %cx, %ecx
    pushl %ecx
    movzwl %bx, %ebx
    pushl %ebx
    movzwl %ax, %eax
    pushl %eax
    calll *realmode_stubs+16*4
    addl $16, %esp
1:  REALMODE_LEAVE 4
9:  lretw

    .globl realmode_return_only
realmode_return_only:
    iretw
)");

namespace machine {

namespace {

uint32_t NearAddress(void (*code)()) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code));
}

FarPtr EntryOf(void (*code)()) {
  return {static_cast<uint16_t>(NearAddress(code)), CodeSegment()};
}

void Prepare(unsigned index, uint32_t handler) {
  Stub &stub = realmode_stubs[index];
  stub.stackTop = static_cast<uint32_t>(
      reinterpret_cast<uintptr_t>(stubStacks[index] + StubStackBytes));
  stub.handler = handler;
}

}  // namespace

FarPtr InterruptEntry(InterruptHandler handler) {
  if (handler == nullptr) return ReturnOnlyEntry();
  static void (*const entries[InterruptStubs])() = {
      realmode_interrupt_stub0, realmode_interrupt_stub1,
      realmode_interrupt_stub2, realmode_interrupt_stub3};
  uint32_t address = NearAddress(handler);
  for (unsigned i = 0; i < InterruptStubs; ++i) {
    if (realmode_stubs[i].handler == address) return EntryOf(entries[i]);
  }
  for (unsigned i = 0; i < InterruptStubs; ++i) {
    if (realmode_stubs[i].handler == 0) {
      Prepare(i, address);
      return EntryOf(entries[i]);
    }
  }
  // A fifth handler cannot be entered: the vector gets a harmless IRET.
  return ReturnOnlyEntry();
}

FarPtr ReturnOnlyEntry() {
  return EntryOf(realmode_return_only);
}

namespace realmode {

FarPtr MouseEventEntry(MouseEventHandler handler) {
  if (handler == nullptr) {
    realmode_stubs[MouseStub].handler = 0;
    return {0, 0};
  }
  Prepare(MouseStub,
          static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handler)));
  return EntryOf(realmode_mouse_stub);
}

}  // namespace realmode

}  // namespace machine
