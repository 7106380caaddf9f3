// Interrupt 16h and the key script.
#include "vpc/keyboard.h"

#include "vpc/clock.h"
#include "vpc/entry_points.h"
#include "vpc/memory.h"
#include "vpc/mouse.h"
#include "vpc/run_control.h"
#include "vpc/vpc.h"

namespace vpc {

// Holds the script and the progress through it, while the keys themselves live in the ring in
// emulated memory. The 00h and 01h services both go through TypeNext, which moves at most one item
// from here into the machine per call.
KeyboardState keyboard;

namespace {

const char ExhaustedMessage[] =
    "key script exhausted while the program waits for a key";

uint16_t Word(uint16_t offset) {
  return ReadWord(bda::Segment, offset);
}
void SetWord(uint16_t offset, uint16_t v) {
  WriteWord(bda::Segment, offset, v);
}

// The offset after at in the ring between the start and end offsets.
uint16_t Advanced(uint16_t at) {
  // The bounds are read from the data area on each call, so a ring the program has moved is
  // followed. With bounds 001Eh and 003Eh, 003Ch advances to 001Eh.
  at = uint16_t(at + 2);
  return at >= Word(bda::KeyEnd) ? Word(bda::KeyStart) : at;
}

bool ScriptDone() {
  return keyboard.next >= keyboard.script.items.size();
}

void Type(const ScriptItem &item) {
  switch (item.kind) {
    case ScriptItem::Kind::Key:
      PutKey(item.key);
      break;
    case ScriptItem::Kind::CtrlBreak:
      DeliverCtrlBreak();
      break;
    case ScriptItem::Kind::Click:
      ClickMouse();
      break;
  }
}

// Types the next script item when it is due; then the host's key, once the
// script is done. True when something was typed.
bool TypeNext(bool waiting) {
  // While a key is still unread, neither the script nor the host is consulted.
  if (!BufferEmpty()) return false;
  if (!ScriptDone()) {
    const ScriptItem &item = keyboard.script.items[keyboard.next];
    // With {Wait 2}, two polls return here with counts 0 and 1, and the third types the item. A
    // waiting read skips the test.
    if (!waiting && keyboard.pollsWaited < item.waitPolls) return false;
    // The position moves on before the item is typed, because a break or click can run a program
    // handler that asks the keyboard again; it must not meet the same item twice.
    ++keyboard.next;
    keyboard.pollsWaited = 0;
    Type(item);
    return true;
  }
  const HostHooks &hooks = CurrentHostHooks();
  ScriptItem item;
  if (hooks.pollKey && hooks.pollKey(item)) {
    Type(item);
    return true;
  }
  return false;
}

}  // namespace

std::string ResetKeyboard(const Config &config) {
  keyboard = {};
  keyboard.script = ParseKeyScript(config.keyScript);
  // These keys go straight into the ring, so its pointers must already be set up, as InitDataArea
  // does.
  for (uint16_t key : config.waitingKeys) PutKey(key);
  if (!keyboard.script.error.empty())
    return "key script: " + keyboard.script.error;
  return {};
}

bool BufferEmpty() {
  return Word(bda::KeyHead) == Word(bda::KeyTail);
}

bool PutKey(uint16_t key) {
  const uint16_t tail = Word(bda::KeyTail);
  const uint16_t next = Advanced(tail);
  // One slot stays unused: filling it would make tail equal head, which means empty.
  if (next == Word(bda::KeyHead)) return false;
  SetWord(tail, key);
  SetWord(bda::KeyTail, next);
  return true;
}

bool PeekKey(uint16_t &key) {
  if (BufferEmpty()) return false;
  key = Word(Word(bda::KeyHead));
  return true;
}

bool TakeKey(uint16_t &key) {
  if (!PeekKey(key)) return false;
  SetWord(bda::KeyHead, Advanced(Word(bda::KeyHead)));
  return true;
}

void DeliverCtrlBreak() {
  Entry e;
  e.kind = Entry::Kind::CtrlBreak;
  // Recorded before the handler runs, so the entry precedes those the handler causes.
  e.startMs = NowMs();
  CurrentTraffic().Record(e);
  const machine::FarPtr vector = ReadVector(pc::vector::CtrlBreak);
  if (machine::InterruptHandler handler = HandlerAt(vector)) {
    handler();
  } else if (vector == FirmwareVector(pc::vector::CtrlBreak)) {
    WriteByte(bda::Segment, bda::BreakFlag, 0x80);
    PutKey(0x0000);
  }
  // Any other address (the bare IRET included) returns at once.
}

void Int16_00(Regs &r) {
  uint16_t key;
  // Loops because a typed item may be a click or a break that leaves no key in the ring.
  while (!TakeKey(key)) {
    Refresh();
    Advance(cost::KeyWait);
    if (TypeNext(true)) continue;
    // The script is done and the host has no key ready.
    const HostHooks &hooks = CurrentHostHooks();
    if (!hooks.waitKey) FailRun(ExhaustedMessage);
    Type(hooks.waitKey());
  }
  r.ax = key;
}

void Int16_01(Regs &r) {
  Refresh();
  Advance(cost::KeyPoll);
  // TypeNext runs before the peek, so an item that falls due is reported by this same poll. The
  // key stays in the ring for a later read.
  if (!TypeNext(false)) ++keyboard.pollsWaited;
  uint16_t key;
  r.zero = !PeekKey(key);
  if (!r.zero)
    r.ax = key;
  else
    keyboard.emptyPoll = SeamActivity;
}

void Int16_05(Regs &r) {
  r.ax = uint16_t((r.ax & 0xFF00) | (PutKey(r.cx) ? 0 : 1));
}

void KeyboardIdle() {
  Refresh();
  Advance(cost::DosIdle);
  const HostHooks &hooks = CurrentHostHooks();
  // Holds only if SeamActivity moved by exactly one since the empty poll, say from 41 to 42; more
  // activity in between means the program is doing other work.
  const bool afterEmptyPoll = SeamActivity == keyboard.emptyPoll + 1;
  if (!afterEmptyPoll || !BufferEmpty() || !ScriptDone()) return;
  if (hooks.idle)
    hooks.idle();
  else if (!hooks.pollKey && !hooks.waitKey)
    FailRun(ExhaustedMessage);
}

}  // namespace vpc
