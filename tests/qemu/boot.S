// The boot sector of the QEMU test floppy: loads the test program from the
// sectors after it to 1000:0100h, as DOS would load a .COM, and runs it
// with CS = DS = ES = SS = 1000h. Assembled with the DOS build's toolchain
// and linked at 7C00h.
        .code16
        .section .text
        .globl boot
boot:
        cli
        xorw %ax, %ax
        movw %ax, %ds
        movw %ax, %ss
        movw $0x7C00, %sp
        sti
        movw $0x1000, %ax
        movw %ax, %es
        movw $0x0100, %bx
        movw $PROGRAM_SECTORS, %si
        movw $0x0002, %cx          // cylinder 0, sector 2
        xorb %dh, %dh              // head 0; DL is the boot drive
next:
        movw $0x0201, %ax          // read one sector
        int $0x13
        jc failed
        addw $512, %bx
        incb %cl
        cmpb $19, %cl              // 18 sectors a track on a 1.44M disk
        jb 1f
        movb $1, %cl
        incb %dh
        cmpb $2, %dh
        jb 1f
        xorb %dh, %dh
        incb %ch
1:      decw %si
        jnz next
        movw $0x1000, %ax
        movw %ax, %ds
        movw %ax, %es
        cli
        movw %ax, %ss
        movw $0xFFFE, %sp
        sti
        ljmp $0x1000, $0x0100
failed:
        movb $'L', %al             // "L": the loader could not read
        outb %al, $0xE9
        movb $1, %al
        movw $0x501, %dx
        outb %al, %dx
2:      hlt
        jmp 2b

        .org 510
        .word 0xAA55
