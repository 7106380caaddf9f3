// The part of a start-up shared by every program loaded at 100h of one
// segment with CS = DS = ES = SS: the stack moves to the end of the
// program's memory, past .bss, and .bss is cleared (memory is left as it
// was). Assembly text to splice into a top-level asm; the symbols come from
// com.ld.
#pragma once

#define REALMODE_STACK_AND_BSS    \
  "    cli\n"                     \
  "    movl $__stack_top, %esp\n" \
  "    sti\n"                     \
  "    cld\n"                     \
  "    movw $__bss_start, %di\n"  \
  "    movw $__bss_end, %cx\n"    \
  "    subw %di, %cx\n"           \
  "    xorb %al, %al\n"           \
  "    rep stosb\n"
