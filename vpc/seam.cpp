// The platform seam on the virtual PC: every service of machine.h as the
// register-level call of the device that answers it, recorded with its
// registers in and out. Buffers are the program's host memory; far memory
// is the machine's address space.
#include <emmintrin.h>

#include <cstring>

#include "disk/machine/machine.h"
#include "dos/file_services.h"
#include "dos/services.h"
#include "vpc/arena.h"
#include "vpc/clock.h"
#include "vpc/disk_firmware.h"
#include "vpc/dos.h"
#include "vpc/dos_files.h"
#include "vpc/entry_points.h"
#include "vpc/keyboard.h"
#include "vpc/memory.h"
#include "vpc/mouse.h"
#include "vpc/multiplex.h"
#include "vpc/ports.h"
#include "vpc/run_control.h"
#include "vpc/video.h"
#include "vpc/vpc.h"

namespace machine {

namespace {

using vpc::Regs;

uint16_t Word(uint8_t high, uint8_t low) {
  return uint16_t(high << 8 | low);
}

void Record(uint8_t interrupt, const Regs &in, const Regs &out) {
  vpc::Traffic &traffic = vpc::CurrentTraffic();
  if (!traffic.enabled) return;
  vpc::Entry e;
  e.kind = vpc::Entry::Kind::Call;
  e.interrupt = interrupt;
  e.in = in;
  e.out = out;
  e.startMs = vpc::NowMs();
  traffic.Record(e);
}

// Runs handler on r in place and records the call. Without recording, the
// registers in are not copied: copying registers just built field by field
// is a wide load of narrow stores, which stalls, and the copy pass makes a
// dozen of these calls per sector.
template <typename Handler>
[[gnu::always_inline]] inline void Run(uint8_t interrupt, Regs &r,
                                       Handler handler) {
  vpc::NoteActivity();
  if (!vpc::CurrentTraffic().enabled) {
    handler(r);
    return;
  }
  const Regs in = r;
  handler(r);
  Record(interrupt, in, r);
}

// Run on a copy of r, for calls made once in a while.
template <typename Handler>
Regs Call(uint8_t interrupt, Regs r, Handler handler) {
  Run(interrupt, r, handler);
  return r;
}

Regs Ax(uint16_t ax) {
  Regs r;
  r.ax = ax;
  return r;
}

// A peek at the tick count is a poll of the clock: time moves on.
void TouchTicks(uint16_t segment, uint16_t offset) {
  vpc::NoteActivity();
  const uint32_t linear = vpc::Wrap(vpc::Linear(segment, offset));
  if (linear - pc::Linear(pc::bda::Segment, pc::bda::Ticks) < 4)
    vpc::Advance(vpc::cost::TickRead);
}

}  // namespace

// ---- Disk firmware

Status DiskReset(uint8_t dl) {
  Regs r;
  r.dx = dl;
  Run(0x13, r, vpc::Int13_00);
  return {r.ah(), r.carry};
}

Status DiskTransfer(uint8_t ah, uint8_t al, uint16_t cx, uint8_t dh, uint8_t dl,
                    void *buffer) {
  Regs r = Ax(Word(ah, al));
  r.cx = cx;
  r.dx = Word(dh, dl);
  r.es = vpc::memory.psp;
  r.bx = vpc::NearOffset(buffer);
  Run(0x13, r, [buffer](Regs &x) { vpc::Int13(x, buffer); });
  vpc::CurrentTraffic().NoteDiskTransfer(ah, cx, dh, dl);
  return {r.ah(), r.carry};
}

DriveParamsRegs DiskGetParams(uint8_t dl, uint16_t cx, uint8_t dh) {
  Regs r = Ax(0x0800);
  r.cx = cx;
  r.dx = Word(dh, dl);
  Run(0x13, r, vpc::Int13_08);
  return {r.ah(), r.carry, r.bl(), r.cx, r.dh(), r.dl()};
}

// ---- Video firmware

void VideoSetCursorShape(uint8_t al, uint8_t ch, uint8_t cl) {
  Regs r = Ax(Word(0x01, al));
  r.cx = Word(ch, cl);
  Run(0x10, r, vpc::Int10_01);
}

void VideoSetCursorPos(uint8_t bh, uint8_t dh, uint8_t dl) {
  Regs r = Ax(0x0200);
  r.bx = Word(bh, 0);
  r.dx = Word(dh, dl);
  Run(0x10, r, vpc::Int10_02);
}

CursorRegs VideoGetCursor(uint8_t bh) {
  Regs r = Ax(0x0300);
  r.bx = Word(bh, 0);
  Run(0x10, r, vpc::Int10_03);
  return {r.ch(), r.cl(), r.dh(), r.dl()};
}

void VideoTeletype(uint8_t al, uint8_t bh) {
  Regs r = Ax(Word(0x0E, al));
  r.bx = Word(bh, 0);
  Run(0x10, r, vpc::Int10_0E);
}

VideoModeRegs VideoGetMode() {
  const Regs r = Call(0x10, Ax(0x0F00), vpc::Int10_0F);
  return {r.al(), r.ah(), r.bh()};
}

DisplayCombinationRegs VideoGetDisplayCombination() {
  const Regs r = Call(0x10, Ax(0x1A00), vpc::Int10_1A);
  return {r.al(), r.bl(), r.bh()};
}

uint8_t VideoGetEgaInfo() {
  Regs r = Ax(0x1200);
  r.bx = 0x0010;
  return Call(0x10, r, vpc::Int10_12).bl();
}

void VideoLoadUserFont(const void *table, uint16_t cx, uint16_t dx, uint8_t bh,
                       uint8_t bl) {
  Regs r = Ax(0x1100);
  r.bx = Word(bh, bl);
  r.cx = cx;
  r.dx = dx;
  Run(0x10, r, [table](Regs &x) { vpc::Int10_11(x, table); });
}

// ---- Keyboard firmware

uint16_t KeyRead() {
  return Call(0x16, Ax(0x0000), vpc::Int16_00).ax;
}

KeyCheckRegs KeyCheck() {
  Regs r = Ax(0x0100);
  Run(0x16, r, vpc::Int16_01);
  return {!r.zero, r.ax};
}

uint8_t KeyStore(uint16_t cx) {
  Regs r = Ax(0x0500);
  r.cx = cx;
  return Call(0x16, r, vpc::Int16_05).al();
}

// ---- Mouse driver

MouseResetRegs MouseReset() {
  const Regs r = Call(0x33, Ax(0x0000), vpc::Int33_00);
  return {r.ax, r.bx};
}

void MouseShowCursor() {
  Call(0x33, Ax(0x0001), vpc::Int33_01);
}
void MouseHideCursor() {
  Call(0x33, Ax(0x0002), vpc::Int33_02);
}

void MouseSetEventHandler(uint16_t cx, MouseEventHandler handler) {
  Regs r = Ax(0x000C);
  r.cx = cx;
  Run(0x33, r, [handler](Regs &x) { vpc::Int33_0C(x, handler); });
}

// ---- System services

bool BiosWait(uint16_t cx, uint16_t dx) {
  Regs r = Ax(0x8600);
  r.cx = cx;
  r.dx = dx;
  return Call(0x15, r, vpc::Int15_86).carry;
}

// ---- DOS

DosVersionRegs DosGetVersion() {
  const Regs r = Call(0x21, Ax(0x3000), dos::Int21_30);
  return {r.al(), r.ah()};
}

DosTimeRegs DosGetTime() {
  const Regs r = Call(0x21, Ax(0x2C00), dos::Int21_2C);
  return {r.ch(), r.cl(), r.dh(), r.dl()};
}

FarPtr DosGetVector(uint8_t al) {
  const Regs r = Call(0x21, Ax(Word(0x35, al)), dos::Int21_35);
  return {r.bx, r.es};
}

void DosSetVector(uint8_t al, FarPtr vector) {
  Regs r = Ax(Word(0x25, al));
  r.ds = vector.segment;
  r.dx = vector.offset;
  Run(0x21, r, dos::Int21_25);
}

uint8_t DosGetBreak() {
  return Call(0x21, Ax(0x3300), vpc::Int21_33).dl();
}

void DosSetBreak(uint8_t dl) {
  Regs r = Ax(0x3301);
  r.dx = dl;
  Run(0x21, r, vpc::Int21_33);
}

DosIoctlRegs DosIsDriveRemote(uint8_t bl) {
  Regs r = Ax(0x4409);
  r.bx = bl;
  Run(0x21, r, vpc::Int21_44);
  return {r.carry, r.ax, r.dx};
}

// ---- DOS file services: names and buffers are the program's host memory.

namespace {
dos::CallerBuffer CallerOf(const void *buffer) {
  return {reinterpret_cast<uintptr_t>(buffer)};
}
}  // namespace

void DosSetDta(void *dta) {
  Regs r = Ax(0x1A00);
  Run(0x21, r, [dta](Regs &x) { dos::Int21_1A(x, CallerOf(dta)); });
}

DosResult DosFindFirst(const char *name, uint16_t cx) {
  Regs r = Ax(0x4E00);
  r.cx = cx;
  Run(0x21, r, [name](Regs &x) { dos::Int21_4E(x, name); });
  return {r.carry, r.ax};
}

DosResult DosGetAttributes(const char *name) {
  Regs r = Ax(0x4300);
  Run(0x21, r, [name](Regs &x) { dos::Int21_43(x, name); });
  return {r.carry, r.carry ? r.ax : r.cx};
}

DosResult DosSetAttributes(const char *name, uint16_t cx) {
  Regs r = Ax(0x4301);
  r.cx = cx;
  Run(0x21, r, [name](Regs &x) { dos::Int21_43(x, name); });
  return {r.carry, r.ax};
}

DosResult DosOpen(const char *name, uint8_t al) {
  Regs r = Ax(Word(0x3D, al));
  Run(0x21, r, [name](Regs &x) { dos::Int21_3D(x, name); });
  return {r.carry, r.ax};
}

DosResult DosCreate(const char *name, uint16_t cx) {
  Regs r = Ax(0x3C00);
  r.cx = cx;
  Run(0x21, r, [name](Regs &x) { dos::Int21_3C(x, name); });
  return {r.carry, r.ax};
}

DosResult DosRead(uint16_t bx, void *buffer, uint16_t cx) {
  Regs r = Ax(0x3F00);
  r.bx = bx;
  r.cx = cx;
  Run(0x21, r, [buffer](Regs &x) { dos::Int21_3F(x, CallerOf(buffer)); });
  return {r.carry, r.ax};
}

DosResult DosWrite(uint16_t bx, const void *buffer, uint16_t cx) {
  Regs r = Ax(0x4000);
  r.bx = bx;
  r.cx = cx;
  Run(0x21, r, [buffer](Regs &x) { dos::Int21_40(x, CallerOf(buffer)); });
  return {r.carry, r.ax};
}

DosResult DosClose(uint16_t bx) {
  Regs r = Ax(0x3E00);
  r.bx = bx;
  Run(0x21, r, dos::Int21_3E);
  return {r.carry, r.ax};
}

DosSeekRegs DosSeek(uint8_t al, uint16_t bx, uint16_t cx, uint16_t dx) {
  Regs r = Ax(Word(0x42, al));
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  Run(0x21, r, dos::Int21_42);
  return {r.carry, r.ax, r.dx};
}

DosFreeSpaceRegs DosGetFreeSpace(uint8_t dl) {
  Regs r = Ax(0x3600);
  r.dx = dl;
  Run(0x21, r, dos::Int21_36);
  return {r.ax, r.bx, r.cx, r.dx};
}

DosResult DosTruename(const char *name, char *full) {
  Regs r = Ax(0x6000);
  Run(0x21, r,
      [name, full](Regs &x) { dos::Int21_60(x, name, CallerOf(full)); });
  return {r.carry, r.ax};
}

DosMemoryRegs DosAllocate(uint16_t bx) {
  Regs r = Ax(0x4800);
  r.bx = bx;
  Run(0x21, r, dos::Int21_48);
  return {r.carry, r.ax, r.bx};
}

DosMemoryRegs DosFree(uint16_t es) {
  Regs r = Ax(0x4900);
  r.es = es;
  Run(0x21, r, dos::Int21_49);
  return {r.carry, r.ax, r.bx};
}

DosMemoryRegs DosResize(uint16_t es, uint16_t bx) {
  Regs r = Ax(0x4A00);
  r.es = es;
  r.bx = bx;
  Run(0x21, r, dos::Int21_4A);
  return {r.carry, r.ax, r.bx};
}

uint16_t DosGetPsp() {
  return Call(0x21, Ax(0x6200), dos::Int21_62).bx;
}

void DosExit(uint8_t al) {
  Regs r = Ax(Word(0x4C, al));
  Record(0x21, r, r);
  dos::Int21_4C(r);
}

void DosIdle() {
  Call(0x28, Regs{}, vpc::Int28);
}

// ---- Multiplex

uint16_t Multiplex(uint16_t ax) {
  return Call(0x2F, Ax(ax), vpc::Int2F).ax;
}

// ---- Ports

uint8_t PortIn(uint16_t port) {
  return vpc::PortRead(port);
}
void PortOut(uint16_t port, uint8_t value) {
  vpc::PortWrite(port, value);
}
uint16_t PortInWord(uint16_t port) {
  return vpc::PortReadWord(port);
}
void PortOutWord(uint16_t port, uint16_t value) {
  vpc::PortWriteWord(port, value);
}

// ---- Far memory

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  TouchTicks(segment, offset);
  return vpc::ReadByte(segment, offset);
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  TouchTicks(segment, offset);
  return vpc::ReadWord(segment, offset);
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  vpc::NoteActivity();
  vpc::WriteByte(segment, offset, value);
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  vpc::NoteActivity();
  vpc::WriteWord(segment, offset, value);
}

uint32_t LinearAddress(const void *data) {
  return vpc::Linear(vpc::memory.psp, vpc::NearOffset(data));
}

void CopyFromFar(void *dst, uint16_t segment, uint16_t offset, uint16_t count) {
  vpc::CopyOut(dst, segment, offset, count);
}

void CopyToFar(uint16_t segment, uint16_t offset, const void *src,
               uint16_t count) {
  vpc::NoteActivity();
  vpc::CopyIn(segment, offset, src, count);
}

namespace {

// Sixteen characters, widened to cells with the attribute, in two 16-byte
// stores at dst: a vector unpack, where a loop of cells costs a few
// instructions a character (a line of progress text each sector).
void WidenSixteen(uint8_t *dst, const char *chars, __m128i attr) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst),
                   _mm_unpacklo_epi8(c, attr));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16),
                   _mm_unpackhi_epi8(c, attr));
}

// count cells at dst. From 16 characters on, the last sixteen are widened
// again in place of a tail loop (they overlap what is already there with
// the same cells); fewer go through a zero-padded block.
void Widen(uint8_t *dst, const char *chars, uint16_t count, uint8_t attribute) {
  const __m128i attr = _mm_set1_epi8(char(attribute));
  if (count < 16) {
    char padded[16] = {};
    uint8_t cells[32];
    std::memcpy(padded, chars, count);
    WidenSixteen(cells, padded, attr);
    std::memcpy(dst, cells, size_t(count) * 2);
    return;
  }
  for (uint16_t i = 0; i + 16 <= count; i = uint16_t(i + 16))
    WidenSixteen(dst + size_t(i) * 2, chars + i, attr);
  WidenSixteen(dst + size_t(count - 16) * 2, chars + count - 16, attr);
}

}  // namespace

// Widened straight into the address space when the cells lie in one piece
// of it; otherwise a block at a time, copied in with the wrap.
void CopyCharsToFar(uint16_t segment, uint16_t offset, const char *chars,
                    uint16_t count, uint8_t attribute) {
  vpc::NoteActivity();
  const uint32_t start = vpc::Linear(segment, offset), bytes = count * 2u;
  if (offset + bytes <= 0x10000 && start + bytes <= vpc::AddressSpaceSize) {
    Widen(vpc::memory.bytes.data() + start, chars, count, attribute);
    return;
  }
  constexpr uint16_t Block = 128;
  uint8_t cells[Block * 2];
  while (count) {
    const uint16_t n = count < Block ? count : Block;
    Widen(cells, chars, n, attribute);
    vpc::CopyIn(segment, offset, cells, uint32_t(n) * 2);
    chars += n;
    offset = uint16_t(offset + n * 2);
    count = uint16_t(count - n);
  }
}

void CopyFar(uint16_t dstSegment, uint16_t dstOffset, uint16_t srcSegment,
             uint16_t srcOffset, uint16_t count) {
  vpc::NoteActivity();
  for (uint32_t i = 0; i < count; ++i)
    vpc::WriteByte(dstSegment, uint16_t(dstOffset + i),
                   vpc::ReadByte(srcSegment, uint16_t(srcOffset + i)));
}

// ---- Interrupt entry stubs

FarPtr InterruptEntry(InterruptHandler handler) {
  return vpc::EntryFor(handler);
}

FarPtr ReturnOnlyEntry() {
  return vpc::ReturnOnly();
}

}  // namespace machine
