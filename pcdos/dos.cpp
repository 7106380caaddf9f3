// Interrupt 21h (and 20h, 2Fh, the key-wait report): one function per
// service, chosen by AH.
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "dos/file_services.h"
#include "dos/services.h"
#include "pcdos/pcdos.h"

extern "C" {
Frame pcdos_frame;
uint16_t pcdos_caller_ss, pcdos_caller_sp;
uint16_t pcdos_poll_tail = 0xFFFF, pcdos_wait_tail = 0xFFFF;
uint16_t pcdos_firmware_int16[2];
uint8_t pcdos_busy;  // 1 while a call is served (entry.cpp)
uint16_t pcdos_reentry_ax, pcdos_reentry_vector;
}

namespace pcdos {

namespace {

constexpr uint16_t CarryFlag = 0x0001, ZeroFlag = 0x0040;

// A service both DOSes share, on the caller's registers as the entry stubs
// saved them; the upper halves of the 32-bit registers are kept.
dos::Regs FrameRegs() {
  const Frame &f = pcdos_frame;
  dos::Regs r;
  r.ax = Low16(f.eax);
  r.bx = Low16(f.ebx);
  r.cx = Low16(f.ecx);
  r.dx = Low16(f.edx);
  r.si = Low16(f.esi);
  r.di = Low16(f.edi);
  r.bp = Low16(f.ebp);
  r.ds = f.ds;
  r.es = f.es;
  r.carry = f.flags & CarryFlag;
  r.zero = f.flags & ZeroFlag;
  return r;
}

void SetFrameRegs(const dos::Regs &r) {
  Frame &f = pcdos_frame;
  SetLow16(f.eax, r.ax);
  SetLow16(f.ebx, r.bx);
  SetLow16(f.ecx, r.cx);
  SetLow16(f.edx, r.dx);
  SetLow16(f.esi, r.si);
  SetLow16(f.edi, r.di);
  SetLow16(f.ebp, r.bp);
  f.ds = r.ds;
  f.es = r.es;
  f.flags = uint16_t((f.flags & ~(CarryFlag | ZeroFlag)) |
                     (r.carry ? CarryFlag : 0) | (r.zero ? ZeroFlag : 0));
}

void OnRegs(void (*service)(dos::Regs &)) {
  dos::Regs r = FrameRegs();
  service(r);
  SetFrameRegs(r);
}

// A call this DOS does not give ends the run: a real DOS would answer it,
// and going on without its answer could hide a fault.
[[noreturn]] void Unknown() {
  FailCall(uint8_t(pcdos_frame.vector), Ax(), "a call this DOS does not give");
}

// A service with subfunctions: one not given ends the run as above.
void OnRegs(bool (*service)(dos::Regs &)) {
  dos::Regs r = FrameRegs();
  if (!service(r)) Unknown();
  SetFrameRegs(r);
}

// 09h: the text up to '$', through the firmware's teletype output.
void Int21_09() {
  for (uint16_t at = Dx();; ++at) {
    const uint8_t c = machine::PeekByte(pcdos_frame.ds, at);
    if (c == '$') return;
    uint16_t ax = uint16_t(0x0E00 | c);
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax)
                 : "b"(uint16_t(0x0007))
                 : "ecx", "edx", "esi", "edi", "memory");
  }
}

// The PICs' in-service registers (OCW3 0Bh; 0Ah gives the request
// register back to the firmware): not 0 while a hardware interrupt's
// handler runs.
uint16_t InService() {
  machine::PortOut(0x20, 0x0B);
  machine::PortOut(0xA0, 0x0B);
  const uint16_t isr =
      uint16_t(machine::PortIn(0x20) | machine::PortIn(0xA0) << 8);
  machine::PortOut(0x20, 0x0A);
  machine::PortOut(0xA0, 0x0A);
  return isr;
}

void Int21() {
  // DOS is not re-entrant: a handler of a hardware interrupt (the timer's,
  // the keyboard's Ctrl-Break, the mouse's) must not call it.
  if (InService())
    FailCall(0x21, Ax(), "called from a hardware interrupt's handler");
  switch (Ah()) {
    case 0x00:
      EndProgram(0);
    case 0x09:
      return Int21_09();
    case 0x1A:
      return OnRegs([](dos::Regs &r) { dos::Int21_1A(r, CallerAtDsDx(r)); });
    case 0x25:  // no interrupt may come through a vector half set
      asm volatile("cli");
      OnRegs(dos::Int21_25);
      asm volatile("sti");
      return;
    case 0x2C:
      return OnRegs(dos::Int21_2C);
    case 0x30:
      return OnRegs(dos::Int21_30);
    case 0x33:
      return OnRegs(dos::Int21_33);
    case 0x35:
      return OnRegs(dos::Int21_35);
    case 0x36:
      return OnRegs(dos::Int21_36);
    case 0x3C:
      return OnRegs(
          [](dos::Regs &r) { dos::Int21_3C(r, CallerText(r, r.dx)); });
    case 0x3D:
      return OnRegs(
          [](dos::Regs &r) { dos::Int21_3D(r, CallerText(r, r.dx)); });
    case 0x3E:
      return OnRegs(dos::Int21_3E);
    case 0x3F:
      return OnRegs([](dos::Regs &r) { dos::Int21_3F(r, CallerAtDsDx(r)); });
    case 0x40:
      return OnRegs([](dos::Regs &r) { dos::Int21_40(r, CallerAtDsDx(r)); });
    case 0x42:
      return OnRegs(dos::Int21_42);
    case 0x43:
      return OnRegs(
          [](dos::Regs &r) { dos::Int21_43(r, CallerText(r, r.dx)); });
    case 0x44:
      return OnRegs(dos::Int21_44);
    case 0x48:
      return OnRegs(dos::Int21_48);
    case 0x49:
      return OnRegs(dos::Int21_49);
    case 0x4A:
      return OnRegs(dos::Int21_4A);
    case 0x4C:
      return OnRegs(dos::Int21_4C);
    case 0x4E:
      return OnRegs(
          [](dos::Regs &r) { dos::Int21_4E(r, CallerText(r, r.dx)); });
    case 0x60:
      return OnRegs([](dos::Regs &r) {
        dos::Int21_60(r, CallerText(r, r.si), {uint32_t(r.es) << 16 | r.di});
      });
    case 0x62:
      return OnRegs(dos::Int21_62);
    default:
      return Unknown();
  }
}

// 2Fh: no Windows (1600h) and no SHARE (1000h), AL left 0 as passed.
void Int2F() {
  if (Ax() != 0x1600 && Ax() != 0x1000) Unknown();
}

}  // namespace

// A check (16h 01h, 11h) or a wait (16h 00h, 10h, the idle 28h) that
// found the keyboard buffer empty, once for each kind after each key, with
// the buffer's tail and the screen.
void ReportKeyWait() {
  const uint16_t tail = machine::PeekWord(pc::bda::Segment, pc::bda::KeyTail);
  const bool check = pcdos_frame.vector == 0x16 && (Ah() & 0x0F) == 0x01;
  uint16_t &reported = check ? pcdos_poll_tail : pcdos_wait_tail;
  if (tail != machine::PeekWord(pc::bda::Segment, pc::bda::KeyHead) ||
      tail == reported)
    return;
  reported = tail;
  if (!check) pcdos_poll_tail = tail;
  BeginRecord(KeyWait);
  PutHex(check ? 1 : 0);
  PutHex(tail);
  EndLine();
  ReportScreen();
}

void Succeed() {
  pcdos_frame.flags &= uint16_t(~CarryFlag);
}

void Fail(uint16_t error) {
  pcdos_frame.flags |= CarryFlag;
  SetAx(error);
}

}  // namespace pcdos

namespace dos {

// 2Ch: the time of day from the firmware's tick count (18.2 a second).
uint32_t TimeOfDayHundredths() {
  const uint32_t ticks =
      (uint32_t(machine::PeekWord(pc::bda::Segment, pc::bda::Ticks + 2))
       << 16) |
      machine::PeekWord(pc::bda::Segment, pc::bda::Ticks);
  return ticks * 5 + ticks * 493 / 1000;
}

// 4409h: A: to C: are local drives; the rest are not there.
DriveKind KindOfDrive(uint8_t drive) {
  return drive > 3 ? DriveKind::None : DriveKind::Local;
}

void EndProgram(uint8_t code) {
  pcdos::EndProgram(code);
}

}  // namespace dos

extern "C" void pcdos_reentered() {
  pcdos::FailCall(uint8_t(pcdos_reentry_vector), pcdos_reentry_ax,
                  "entered from an interrupt handler while the DOS served "
                  "another call");
}

extern "C" void pcdos_service() {
  using namespace pcdos;
  switch (pcdos_frame.vector) {
    case 0x21:
      return Int21();
    case 0x20:
      EndProgram(0);
    case 0x2F:
      return Int2F();
    case 0x16:
    case 0x28:
      return ReportKeyWait();
  }
}
