// The .COM start-up: the processor floor, memory block, stack, .bss, static
// initialisers, then ProgramMain.
#include "disk/machine/program_main.h"
#include "disk/machine/realmode/processor_floor.h"
#include "disk/machine/realmode/stack_and_bss.h"

// DOS enters at 100h with CS = DS = ES = SS = the PSP and all free memory
// given to the program. On a processor older than a 386 the program says so
// and ends with exit code 1, before anything else runs. The block is shrunk
// to the program's own size first (so that 48h can hand out heap blocks),
// still on DOS's stack; then the stack moves to the end of that block, .bss
// is cleared (DOS leaves memory as it was) and the C++ part runs. The
// symbols come from com.ld. Everything up to realmode_floor_met is 8086
// code (checked on the linked program by tests/dosbox/entry_path_test.sh).
asm(R"(
    .section .startup, "ax", @progbits
    .globl _start
_start:
)" REALMODE_PROCESSOR_CHECK R"(
    jne realmode_floor_met
    movw $realmode_old_processor, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4c01, %ax
    int $0x21
    .globl realmode_floor_met
realmode_floor_met:
    movw $__program_paragraphs, %bx
    movb $0x4a, %ah
    int $0x21
    jc 1f
)" REALMODE_STACK_AND_BSS R"(
    calll realmode_start
1:  movw $realmode_no_memory, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4c08, %ax
    int $0x21

    .section .rodata
realmode_no_memory:
    .ascii "Not enough memory\r\n$"
realmode_old_processor:
    .ascii "This program needs a 386 or later processor.\r\n$"
    .text
)");

extern "C" {
using InitFunction = void (*)();
extern InitFunction __init_array_start[];
extern InitFunction __init_array_end[];

[[noreturn]] void realmode_start() {
  for (InitFunction *init = __init_array_start; init != __init_array_end;
       ++init) {
    (*init)();
  }
  ProgramMain();
}
}

// A DOS program shows its progress on its own screen only.
void machine::NotePass(const PassNote &) {}
