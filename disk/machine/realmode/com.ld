/* A flat .COM: loaded at offset 100h of its segment, CS = DS = ES = SS.
   Code, data, .bss and the stack must all fit in the one 64 KiB segment. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

STACK_SIZE = 0x2000;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.startup))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  __stack_top = 0xFFFE;
  /* The start-up code shrinks the program's memory block to this size. */
  __program_end = __bss_end + STACK_SIZE;
  ASSERT(__program_end <= 0xFFFE,
         "PROGRAM DOES NOT FIT A .COM: code, data and stack exceed 64 KiB")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*) }
}
