// The platform seam: every firmware, DOS and port service the program uses.
//
// One function per service, register-shaped: arguments are the registers the
// service takes, results the registers it gives back. Two implementations link
// against this header: disk/machine/realmode (the DOS build) and vpc/ (the
// virtual PC of the host build). Nothing above this header ever issues an
// interrupt or touches a port or far memory in any other way.
//
// Buffers are near pointers into the program's own data (DS = ES in the tiny
// model); memory outside the program is reached through segment:offset peeks,
// pokes and copies only.
#pragma once

#include <cstdint>

namespace machine {

// An interrupt vector or far code address; the program never looks inside.
struct FarPtr {
  uint16_t offset;
  uint16_t segment;
};

inline bool operator==(FarPtr a, FarPtr b) {
  return a.offset == b.offset && a.segment == b.segment;
}

// AH and the carry flag, as most firmware and DOS services report them.
struct Status {
  uint8_t ah;
  bool carry;
};

// ---------------------------------------------------------------------------
// Disk firmware, interrupt 13h

// 00h reset disk system. DL drive.
Status DiskReset(uint8_t dl);

// 02h read / 03h write sectors (ah selects). AL count, CX packed cylinder and
// sector, DH head, DL drive, ES:BX = buffer. Returns AH status and carry.
Status DiskTransfer(uint8_t ah, uint8_t al, uint16_t cx, uint8_t dh, uint8_t dl,
                    void *buffer);

// Registers after 08h get drive parameters.
struct DriveParamsRegs {
  uint8_t ah;
  bool carry;
  uint8_t bl;   // floppy drive type
  uint16_t cx;  // CH cylinder bits 7-0, CL bits 7-6 cylinder 9-8, 5-0 sectors
  uint8_t dh;   // highest head
  uint8_t dl;   // number of drives
};

// 08h get drive parameters. DL drive; CX and DH are the values the registers
// hold at the call: a failing call leaves them as they were.
DriveParamsRegs DiskGetParams(uint8_t dl, uint16_t cx, uint8_t dh);

// ---------------------------------------------------------------------------
// Video firmware, interrupt 10h

// 01h set cursor shape: CH start line, CL end line; AL is passed as given
// (some EGA/VGA BIOSes want the current mode there).
void VideoSetCursorShape(uint8_t al, uint8_t ch, uint8_t cl);

// 02h set cursor position: BH page, DH row, DL column (0-based).
void VideoSetCursorPos(uint8_t bh, uint8_t dh, uint8_t dl);

// Registers after 03h read cursor.
struct CursorRegs {
  uint8_t ch;  // shape start line
  uint8_t cl;  // shape end line
  uint8_t dh;  // row (0-based)
  uint8_t dl;  // column (0-based)
};

// 03h read cursor position and shape. BH page.
CursorRegs VideoGetCursor(uint8_t bh);

// 0Eh teletype output: AL character, BH page. Used to sound the bell (07h).
void VideoTeletype(uint8_t al, uint8_t bh);

// Registers after 0Fh get video mode.
struct VideoModeRegs {
  uint8_t al;  // mode
  uint8_t ah;  // columns
  uint8_t bh;  // active page
};

// 0Fh get current video mode.
VideoModeRegs VideoGetMode();

// Registers after 1A00h read display combination code.
struct DisplayCombinationRegs {
  uint8_t al;  // 1Ah when the function is supported
  uint8_t bl;  // active display code (08h VGA colour, 07h VGA mono, ...)
  uint8_t bh;  // alternate display code
};

// 1A00h read display combination code (VGA and MCGA BIOSes only).
DisplayCombinationRegs VideoGetDisplayCombination();

// 12h BL=10h get EGA information: returns BL (memory size, 0-3) or 10h when
// there is no EGA BIOS.
uint8_t VideoGetEgaInfo();

// 1100h load user character patterns: ES:BP = table, CX count, DX first
// character code, BH bytes per pattern, BL block.
void VideoLoadUserFont(const void *table, uint16_t cx, uint16_t dx, uint8_t bh,
                       uint8_t bl);

// ---------------------------------------------------------------------------
// Keyboard firmware, interrupt 16h

// 00h read key: waits; AX = scan code (AH) and character (AL).
uint16_t KeyRead();

// Result of 01h check for key.
struct KeyCheckRegs {
  bool ready;   // zero flag clear: a key is waiting
  uint16_t ax;  // the key waiting, left in the buffer
};

// 01h check for key; does not wait and does not remove the key.
KeyCheckRegs KeyCheck();

// 05h store key in buffer: CX key word. Returns AL: 0 stored, 1 buffer full.
uint8_t KeyStore(uint16_t cx);

// ---------------------------------------------------------------------------
// Mouse driver, interrupt 33h

// Registers after 00h reset.
struct MouseResetRegs {
  uint16_t ax;  // FFFFh when a driver is installed
  uint16_t bx;  // number of buttons
};

MouseResetRegs MouseReset();  // 00h
void MouseShowCursor();       // 01h
void MouseHideCursor();       // 02h

// The program's mouse event handler, called with the registers the driver
// passes: AX event mask, BX button state, CX column, DX row (in pixels).
using MouseEventHandler = void (*)(uint16_t ax, uint16_t bx, uint16_t cx,
                                   uint16_t dx);

// 0Ch set event handler: CX event mask; the seam supplies the far entry stub
// that calls handler. A null handler with mask 0 switches events off.
void MouseSetEventHandler(uint16_t cx, MouseEventHandler handler);

// ---------------------------------------------------------------------------
// System services, interrupt 15h

// 86h wait CX:DX microseconds. Returns carry (set when the wait is refused).
bool BiosWait(uint16_t cx, uint16_t dx);

// ---------------------------------------------------------------------------
// DOS, interrupt 21h (and 28h idle)

// Registers after 30h get DOS version.
struct DosVersionRegs {
  uint8_t al;  // major
  uint8_t ah;  // minor
};

DosVersionRegs DosGetVersion();  // 30h

// Registers after 2Ch get time.
struct DosTimeRegs {
  uint8_t ch;  // hours
  uint8_t cl;  // minutes
  uint8_t dh;  // seconds
  uint8_t dl;  // hundredths
};

DosTimeRegs DosGetTime();  // 2Ch

FarPtr DosGetVector(uint8_t al);               // 35h
void DosSetVector(uint8_t al, FarPtr vector);  // 25h

uint8_t DosGetBreak();         // 3300h: DL = extended Ctrl-Break checking
void DosSetBreak(uint8_t dl);  // 3301h

// Registers after 4409h is drive remote.
struct DosIoctlRegs {
  bool carry;
  uint16_t ax;  // error code when carry is set
  uint16_t dx;  // device attribute word (bit 12: remote)
};

DosIoctlRegs DosIsDriveRemote(uint8_t bl);  // 4409h: BL drive, 1 = A

// Registers after a memory-block service.
struct DosMemoryRegs {
  bool carry;
  uint16_t ax;  // segment of the block, or the error code
  uint16_t bx;  // on failure: largest block available, in paragraphs
};

DosMemoryRegs DosAllocate(uint16_t bx);             // 48h: BX paragraphs
DosMemoryRegs DosFree(uint16_t es);                 // 49h
DosMemoryRegs DosResize(uint16_t es, uint16_t bx);  // 4Ah

uint16_t DosGetPsp();  // 62h: BX = segment of the program's PSP

// ---- File services. Names are zero-terminated DOS paths in the program's
// data (DS:DX); errors come back as the DOS error code in AX with the carry.

// AX and the carry flag, as the file services report them.
struct DosResult {
  bool carry;
  uint16_t ax;  // handle, count or attribute on success; error code otherwise
};

void DosSetDta(void *dta);  // 1Ah: DS:DX = the disk transfer area (43 bytes)
DosResult DosFindFirst(const char *name, uint16_t cx);  // 4Eh: CX attributes
DosResult DosGetAttributes(const char *name);  // 4300h: AX = CX attributes
DosResult DosSetAttributes(const char *name, uint16_t cx);  // 4301h
DosResult DosOpen(const char *name, uint8_t al);  // 3Dh: AL access and sharing
DosResult DosCreate(const char *name, uint16_t cx);         // 3Ch: truncates
DosResult DosRead(uint16_t bx, void *buffer, uint16_t cx);  // 3Fh
DosResult DosWrite(uint16_t bx, const void *buffer, uint16_t cx);  // 40h
DosResult DosClose(uint16_t bx);                                   // 3Eh

// Registers after 42h move file pointer.
struct DosSeekRegs {
  bool carry;
  uint16_t ax;  // position bits 15-0, or the error code
  uint16_t dx;  // position bits 31-16
};

// 42h: AL origin (0 start, 1 current, 2 end), BX handle, CX:DX offset.
DosSeekRegs DosSeek(uint8_t al, uint16_t bx, uint16_t cx, uint16_t dx);

// Registers after 36h get free disk space.
struct DosFreeSpaceRegs {
  uint16_t ax;  // sectors per cluster, FFFFh for an invalid drive
  uint16_t bx;  // free clusters
  uint16_t cx;  // bytes per sector
  uint16_t dx;  // clusters in all
};

DosFreeSpaceRegs DosGetFreeSpace(uint8_t dl);  // 36h: DL drive, 0 default

// 60h canonicalise a path: DS:SI name, ES:DI a 128-byte buffer for the full
// path (drive, root and directories, upper case).
DosResult DosTruename(const char *name, char *full);

// 4Ch terminate with return code AL. Never returns.
[[noreturn]] void DosExit(uint8_t al);

// 28h: DOS idle, given while the program waits for a key.
void DosIdle();

// ---------------------------------------------------------------------------
// Multiplex interrupt 2Fh

// Calls interrupt 2Fh with AX; returns AX. Nothing answering leaves AX as it
// was passed.
uint16_t Multiplex(uint16_t ax);

// ---------------------------------------------------------------------------
// I/O ports

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
uint16_t PortInWord(uint16_t port);
void PortOutWord(uint16_t port, uint16_t value);

// ---------------------------------------------------------------------------
// Far memory

uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

// The physical address of a byte of the program's own data: DS x 16 + its
// offset.
uint32_t LinearAddress(const void *data);

// Copies between far memory and the program's own data.
void CopyFromFar(void *dst, uint16_t segment, uint16_t offset, uint16_t count);
void CopyToFar(uint16_t segment, uint16_t offset, const void *src,
               uint16_t count);
// Writes count characters of the program's data to far memory as cells
// (character, then attribute): text into video memory in one call.
void CopyCharsToFar(uint16_t segment, uint16_t offset, const char *chars,
                    uint16_t count, uint8_t attribute);
// Copies between two far areas; the areas do not overlap.
void CopyFar(uint16_t dstSegment, uint16_t dstOffset, uint16_t srcSegment,
             uint16_t srcOffset, uint16_t count);

// ---------------------------------------------------------------------------
// Interrupt entry stubs

// A plain function run as an interrupt handler.
using InterruptHandler = void (*)();

// A far address whose code preserves every register, switches to the
// program's data and a stack of its own, calls handler and returns with IRET.
// Install it with DosSetVector. At most four distinct handlers.
FarPtr InterruptEntry(InterruptHandler handler);

// A far address holding a bare IRET: a handler that returns at once.
FarPtr ReturnOnlyEntry();

}  // namespace machine
