// Our small DOS: what its parts share. It boots from a CD (run_block.h),
// loads one program and answers the DOS services the programs call, over
// the PC's own firmware.
#pragma once

#include <cstdint>

#include "disk/machine/pc_facts.h"
#include "dos/caller.h"
#include "dos/regs.h"
#include "pcdos/run_block.h"

// The registers of the caller, as the entry stubs saved them (entry.cpp).
struct Frame {
  uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
  uint16_t es, ds, vector, ip, cs, flags;
};
static_assert(__builtin_offsetof(Frame, flags) == 42 && sizeof(Frame) == 44,
              "the entry stubs copy 22 words");

extern "C" {
extern Frame pcdos_frame;
extern uint8_t pcdos_boot_drive;
extern uint16_t pcdos_poll_tail, pcdos_wait_tail;
extern uint16_t pcdos_firmware_int16[2];  // offset, segment
void pcdos_int21_entry();
void pcdos_int20_entry();
void pcdos_int2f_entry();
void pcdos_int16_entry();
void pcdos_int28_entry();
void pcdos_iret_entry();
void pcdos_int24_entry();
[[noreturn]] void pcdos_reentered();
[[noreturn]] void pcdos_boot();
void pcdos_service();
}

namespace pcdos {

extern RunBlock Run;

// Registers of the frame.
inline uint16_t Low16(uint32_t r) {
  return uint16_t(r);
}
inline void SetLow16(uint32_t &r, uint16_t v) {
  r = (r & 0xFFFF0000u) | v;
}
inline uint8_t Ah() {
  return uint8_t(pcdos_frame.eax >> 8);
}
inline uint8_t Al() {
  return uint8_t(pcdos_frame.eax);
}
inline uint16_t Ax() {
  return Low16(pcdos_frame.eax);
}
inline uint16_t Bx() {
  return Low16(pcdos_frame.ebx);
}
inline uint16_t Cx() {
  return Low16(pcdos_frame.ecx);
}
inline uint16_t Dx() {
  return Low16(pcdos_frame.edx);
}
inline void SetAx(uint16_t v) {
  SetLow16(pcdos_frame.eax, v);
}
inline void SetBx(uint16_t v) {
  SetLow16(pcdos_frame.ebx, v);
}
inline void SetCx(uint16_t v) {
  SetLow16(pcdos_frame.ecx, v);
}
inline void SetDx(uint16_t v) {
  SetLow16(pcdos_frame.edx, v);
}
// Success (carry clear) or a DOS error code in AX with the carry.
void Succeed();
void Fail(uint16_t error);

// Linear addresses and moves (support.cpp).
uint32_t Linear(uint16_t segment, uint16_t offset);
uint32_t LinearOf(const void *p);  // an address of the DOS's own data
// Moves words through the firmware's block move (15h 87h): below and above
// 1 MiB alike. False when the firmware refused.
bool MoveWords(uint32_t to, uint32_t from, uint16_t words);
// CD sectors through the firmware's extended read (13h 42h) into buffer.
bool ReadCd(uint32_t sector, uint16_t count, void *buffer);
constexpr uint16_t BounceBytes = 16384;
extern uint8_t Bounce[BounceBytes];

// The output port's records (output.cpp).
void PutByte(uint8_t b);
void PutText(const char *text);
void PutHex(uint32_t value);
void PutHexDigits(uint16_t value, uint8_t digits);  // no blank before them
void BeginRecord(Record kind);
void EndLine();
void ReportScreen();
void ReportKeyWait();
[[noreturn]] void FailRun(const char *text);
// Ends the run naming the caller's call: "INT 21h AX=5700h: TEXT".
[[noreturn]] void FailCall(uint8_t vector, uint16_t ax, const char *text);
[[noreturn]] void SwitchOff();

// The memory arena's layout (memory.cpp).
void InitMemory(uint16_t environment, uint16_t environmentParagraphs,
                uint16_t program, uint16_t top);

// The file store in extended memory (files.cpp).
void LoadStore();
void ReportChangedFiles();
// The caller's zero-terminated name at DS:DX (DS:SI for 60h), at most 127
// characters.
const char *CallerText(const dos::Regs &r, uint16_t offset);
// The caller's buffer at DS:DX, for the services both DOSes give.
dos::CallerBuffer CallerAtDsDx(const dos::Regs &r);

// The machine state the program must give back (state.cpp): taken just
// before the program starts, compared at its end; a difference ends the
// run naming it.
void TakeStartState();
void CheckEndState();

// Program start and end (boot.cpp).
[[noreturn]] void EndProgram(uint8_t code);
extern uint16_t ProgramSegment;
[[noreturn]] void StartProgram(uint16_t segment);

}  // namespace pcdos
