/* A flat .COM: loaded at offset 100h of its segment, CS = DS = ES = SS.
   Code, data, .bss and the stack must all fit in the one 64 KiB segment.
   The start-up code keeps only what the program needs of the memory DOS
   gave it (__program_paragraphs) and puts the stack at the end of that. */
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
    . = ALIGN(16);
    __bss_end = .;
  }
  /* Tables for position-independent or dynamic code: a .COM has none, and
     code that needs them (built with -fpic) must not link. */
  .got : { *(.got) *(.got.plt) *(.igot.plt) *(.iplt) }
  .rel.dyn : { *(.rel.*) }
  ASSERT(SIZEOF(.got) == 0 && SIZEOF(.rel.dyn) == 0,
         "DOS program needs a GOT or dynamic relocations: build it with -fno-pic")

  /* The stack's top stays below 10000h: ESP must never wrap. */
  __stack_top = ABSOLUTE(__bss_end) + STACK_SIZE;
  __program_end = __stack_top;
  __program_paragraphs = __program_end >> 4;
  ASSERT(__program_end <= 0xFFF0,
         "PROGRAM DOES NOT FIT A .COM: code, data and stack exceed 64 KiB")

  /* Debug information stays in the .elf; nothing else may go unplaced. */
  .debug_info 0 : { *(.debug_info) }
  .debug_abbrev 0 : { *(.debug_abbrev) }
  .debug_line 0 : { *(.debug_line) }
  .debug_line_str 0 : { *(.debug_line_str) }
  .debug_str 0 : { *(.debug_str) }
  .debug_aranges 0 : { *(.debug_aranges) }
  .debug_rnglists 0 : { *(.debug_rnglists) }
  .debug_loclists 0 : { *(.debug_loclists) }
  .debug_ranges 0 : { *(.debug_ranges) }
  .debug_loc 0 : { *(.debug_loc) }
  .debug_frame 0 : { *(.debug_frame) }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*) }
}
