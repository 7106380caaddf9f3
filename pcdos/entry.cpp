// The DOS's assembly: the boot entry, the interrupt entries (21h, 20h, 2Fh,
// the key-wait watch on 16h) and the jump into the program.
#include "pcdos/pcdos.h"

// The DOS's segment in DS, ES and SS (CS holds it), and its own stack,
// which follows .bss (see com.ld). AX is lost.
#define ON_DOS_STACK              \
  "    cli\n"                     \
  "    movw %cs, %ax\n"           \
  "    movw %ax, %ds\n"           \
  "    movw %ax, %es\n"           \
  "    movw %ax, %ss\n"           \
  "    movl $__stack_top, %esp\n" \
  "    sti\n"

// The firmware enters at 0000:7C00 or 07C0:0000; our image is linked at
// 100h of DosSegment (07B0h), which is the same place. DL holds the boot
// drive.
asm(R"(
    .section .startup, "ax", @progbits
    .globl _start
_start:
    ljmpw $0x07B0, $1f
1:
)" ON_DOS_STACK R"(
    cld
    movb %dl, pcdos_boot_drive
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll pcdos_boot
2:  hlt
    jmp 2b
    .text
)");

// Every entry pushes its vector, the segment registers and all 32-bit
// registers (the programs keep values in the upper halves), copies that
// frame into pcdos_frame, runs the C++ service on the DOS's own stack and
// copies the frame back: a service answers by changing the frame. The
// caller's stack keeps the frame while the service runs.
asm(R"(
    .text
    .globl pcdos_int21_entry, pcdos_int20_entry, pcdos_int2f_entry
    .globl pcdos_int16_entry, pcdos_int28_entry, pcdos_iret_entry
    .globl pcdos_int24_entry
pcdos_int21_entry:
    pushw $0x21
    jmp pcdos_common
pcdos_int20_entry:
    pushw $0x20
    jmp pcdos_common
pcdos_int2f_entry:
    pushw $0x2f
    jmp pcdos_common

pcdos_common:
    cmpb $0, %cs:pcdos_busy
    jne pcdos_reentry
    movb $1, %cs:pcdos_busy
    pushw %ds
    pushw %es
    pushal
    movw %ss, %ax
    movw %ax, %ds
    movw %sp, %si
    movw %cs, %ax
    movw %ax, %es
    movw $pcdos_frame, %di
    movw $22, %cx
    cld
    rep movsw
    movw %ax, %ds
    cli
    movw %ss, pcdos_caller_ss
    movw %sp, pcdos_caller_sp
    movw %ax, %ss
    movl $__stack_top, %esp
    sti
    calll pcdos_service
    cli
    movb $0, pcdos_busy
    movw pcdos_caller_ss, %ax
    movw pcdos_caller_sp, %dx
    movw %ax, %ss
    movw %dx, %sp
    movw %ax, %es
    movw %dx, %di
    movw $pcdos_frame, %si
    movw $22, %cx
    cld
    rep movsw
    popal
    popw %es
    popw %ds
    addw $2, %sp
    iretw

// An entry while the DOS serves a call (from a handler of an interrupt
// that came during it): the frame and the stack are the first call's, so
// the run ends here, on the DOS's stack, naming the call.
pcdos_reentry:
    movw %ax, %cs:pcdos_reentry_ax
    popw %cs:pcdos_reentry_vector
)" ON_DOS_STACK R"(
    calll pcdos_reentered

// Keyboard reads and checks pass straight to the firmware's handler; when
// the buffer is empty and a key has come and gone since the last report of
// that kind (a check, or a read that waits), the DOS first reports it.
pcdos_int16_entry:
    pushw %ds
    pushw %ax
    pushw %bx
    movw $pcdos_poll_tail, %bx
    cmpb $0x01, %ah
    je 1f
    cmpb $0x11, %ah
    je 1f
    movw $pcdos_wait_tail, %bx
    cmpb $0x00, %ah
    je 1f
    cmpb $0x10, %ah
    jne 2f
1:  pushw $0x40
    popw %ds
    movw 0x1c, %ax
    cmpw 0x1a, %ax
    jne 2f
    cmpw %cs:(%bx), %ax
    je 2f
    popw %bx
    popw %ax
    popw %ds
    pushfw
    pushw %cs
    pushw $3f
    pushw $0x16
    jmp pcdos_common
2:  popw %bx
    popw %ax
    popw %ds
3:  ljmpw *%cs:pcdos_firmware_int16

// The idle call of a program that waits for a key.
pcdos_int28_entry:
    pushw $0x28
    jmp pcdos_common

// Ctrl-C: carry on. Critical error: fail the call.
pcdos_iret_entry:
    iretw
pcdos_int24_entry:
    movb $3, %al
    iretw
)");

namespace pcdos {

// Into the program: its stack at the top of its segment with a zero word
// on it (a near return ends through INT 20h at PSP:0000), registers as DOS
// leaves them.
void StartProgram(uint16_t segment) {
  asm volatile(
      "cli\n\t"
      "movw %w0, %%ss\n\t"
      "movw $0xfffe, %%sp\n\t"
      "sti\n\t"
      "movw %w0, %%ds\n\t"
      "movw %w0, %%es\n\t"
      "pushw %w0\n\t"
      "pushw $0x0100\n\t"
      "movw %w0, %%dx\n\t"
      "xorl %%eax, %%eax\n\t"
      "xorl %%ebx, %%ebx\n\t"
      "movl $0x00ff, %%ecx\n\t"
      "movl $0x0100, %%esi\n\t"
      "movl $0xfffe, %%edi\n\t"
      "movl $0x091c, %%ebp\n\t"
      "lretw"
      :
      : "r"(segment)
      : "memory");
  __builtin_unreachable();
}

}  // namespace pcdos
