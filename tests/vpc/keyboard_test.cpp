// The keyboard: key scripts, the ring buffer in the firmware data area,
// held keys, Ctrl-Break and mouse clicks.
#include <gtest/gtest.h>

#include <string>

#include "disk/machine/machine.h"
#include "tests/harness/harness.h"
#include "vpc/key_script.h"

namespace {

// Checks key scripts first as parsed items, then as the input of a running machine. ParseKeyScript
// turns text into keys, waits, breaks and clicks; a harness::Machine built from a Config with that
// script hands them to the program through KeyCheck and KeyRead. Head and Tail read the ring
// buffer's pointers straight from segment 40h, so a Machine must be constructed before they or the
// machine calls are used. Handlers for breaks and clicks write to file-level counters, which the
// tests that count set to zero first.
struct KeyCase {
  const char *text;
  uint16_t key;
};

class ScriptKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(ScriptKeys, CarryTheirScanCodes) {
  const vpc::KeyScript s = vpc::ParseKeyScript(GetParam().text);
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].kind, vpc::ScriptItem::Kind::Key);
  EXPECT_EQ(s.items[0].key, GetParam().key) << GetParam().text;
}

// The scan code is in the high byte and the character in the low one: n and N share 31h and differ
// in 6Eh and 4Eh. Keys without a character, such as {F1}, have a low byte of 0; {Key F100} gives
// the word in hex, and {{ is a literal brace.
INSTANTIATE_TEST_SUITE_P(
    Keys, ScriptKeys,
    testing::Values(KeyCase{"n", 0x316E}, KeyCase{"N", 0x314E},
                    KeyCase{"0", 0x0B30}, KeyCase{"1", 0x0231},
                    KeyCase{" ", 0x3920}, KeyCase{"y", 0x1579},
                    KeyCase{"Y", 0x1559}, KeyCase{"/", 0x352F},
                    KeyCase{"{Enter}", 0x1C0D}, KeyCase{"{Esc}", 0x011B},
                    KeyCase{"{F1}", 0x3B00}, KeyCase{"{F3}", 0x3D00},
                    KeyCase{"{F10}", 0x4400}, KeyCase{"{Backspace}", 0x0E08},
                    KeyCase{"{Up}", 0x4800}, KeyCase{"{Ctrl-C}", 0x2E03},
                    KeyCase{"{Key F100}", 0xF100}, KeyCase{"{{", 0x1A7B}));

TEST(KeyScript, NamesTheUnknownAndTheUnclosed) {
  const vpc::KeyScript unknown = vpc::ParseKeyScript("ab{Enterr}");
  EXPECT_NE(unknown.error.find("{Enterr}"), std::string::npos) << unknown.error;
  // The error does not discard what came before it: a and b are already items.
  EXPECT_EQ(unknown.items.size(), 2u);
  EXPECT_NE(vpc::ParseKeyScript("{Esc").error, "");
  EXPECT_NE(vpc::ParseKeyScript("{Wait x}a").error, "");
}

TEST(KeyScript, WaitsBreaksClicksAndLineBreaks) {
  const vpc::KeyScript s =
      vpc::ParseKeyScript("a{Wait 3}{Wait 2}b\n{Ctrl-Break}{Click}");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.items.size(), 4u);
  EXPECT_EQ(s.items[0].waitPolls, 0u);
  // Waits add up, 3 + 2 = 5, and belong to the key after them; neither they nor the line break
  // become items of their own.
  EXPECT_EQ(s.items[1].waitPolls, 5u);
  EXPECT_EQ(s.items[1].key, 0x3062);
  EXPECT_EQ(s.items[2].kind, vpc::ScriptItem::Kind::CtrlBreak);
  EXPECT_EQ(s.items[3].kind, vpc::ScriptItem::Kind::Click);
}

TEST(KeyScript, BadScriptFailsTheBoot) {
  vpc::Config config;
  config.keyScript = "{Nope}";
  harness::Machine m(config);
  EXPECT_NE(m.bootError().find("{Nope}"), std::string::npos);
}

vpc::Config Keys(const char *script) {
  vpc::Config c;
  c.keyScript = script;
  return c;
}

uint16_t Head() {
  return machine::PeekWord(0x40, 0x1A);
}
uint16_t Tail() {
  return machine::PeekWord(0x40, 0x1C);
}

TEST(Keyboard, ScriptKeysAreTypedOnlyWhenTheProgramAsks) {
  harness::Machine m(Keys("ab"));
  EXPECT_EQ(Head(), Tail());  // nothing typed ahead at boot
  const machine::KeyCheckRegs first = machine::KeyCheck();
  EXPECT_TRUE(first.ready);
  EXPECT_EQ(first.ax, 0x1E61);
  EXPECT_EQ(machine::KeyCheck().ax, 0x1E61);  // still the same, not taken
  EXPECT_EQ(machine::KeyRead(), 0x1E61);
  EXPECT_EQ(machine::KeyRead(), 0x3062);
}

TEST(Keyboard, HeldKeyComesAfterItsPollsOrAtOnceToARead) {
  harness::Machine m(Keys("{Wait 3}x{Wait 2}y"));
  // A wait of 3 makes three polls come back empty; the fourth finds x.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(machine::KeyCheck().ready) << i;
  EXPECT_TRUE(machine::KeyCheck().ready);
  EXPECT_EQ(machine::KeyRead(), 0x2D78);
  EXPECT_EQ(machine::KeyRead(), 0x1579);  // a waiting read takes it at once
}

TEST(Keyboard, KeysWaitingAtStartComeFirst) {
  vpc::Config config = Keys("a");
  config.waitingKeys = {0x1C0D, 0x011B};
  harness::Machine m(config);
  EXPECT_EQ(Tail() - Head(), 4);
  EXPECT_EQ(machine::KeyRead(), 0x1C0D);
  EXPECT_EQ(machine::KeyRead(), 0x011B);
  EXPECT_EQ(machine::KeyRead(), 0x1E61);
}

// The buffer runs from 1Eh up to 3Eh, 16 words, and one stays free because equal head and tail
// mean empty. Fifteen keys therefore move the tail to 1Eh + 30 = 3Ch.
TEST(Keyboard, RingBufferHoldsFifteenAndWrapsAround) {
  harness::Machine m(vpc::Config{});
  for (uint16_t i = 0; i < 15; ++i)
    EXPECT_EQ(machine::KeyStore(uint16_t(0x1000 + i)), 0) << i;
  EXPECT_EQ(machine::KeyStore(0x2000), 1);  // full
  EXPECT_EQ(Tail(), 0x3C);
  for (uint16_t i = 0; i < 15; ++i) EXPECT_EQ(machine::KeyRead(), 0x1000 + i);
  // Head and tail now stand at the last word; the next key wraps.
  EXPECT_EQ(Head(), 0x3C);
  EXPECT_EQ(machine::KeyStore(0x3000), 0);
  EXPECT_EQ(Tail(), 0x1E);
  EXPECT_EQ(machine::PeekWord(0x40, 0x3C), 0x3000);
  EXPECT_EQ(machine::KeyRead(), 0x3000);
  EXPECT_EQ(Head(), 0x1E);
}

TEST(Keyboard, ExhaustedScriptFailsAWaitingRead) {
  harness::Machine m(Keys("a"));
  EXPECT_EQ(machine::KeyRead(), 0x1E61);
  try {
    machine::KeyRead();
    FAIL() << "KeyRead returned";
  } catch (const harness::Ended &e) {
    EXPECT_EQ(e.failure,
              "key script exhausted while the program waits for a key");
  }
}

TEST(Keyboard, IdleRightAfterAnEmptyPollIsAWaitForAKey) {
  harness::Machine m(vpc::Config{});
  // Idle time while counting timer ticks is no wait for a key.
  machine::PeekWord(0x40, 0x6C);
  EXPECT_NO_THROW(machine::DosIdle());
  EXPECT_FALSE(machine::KeyCheck().ready);
  // The poll just before found no key and there is no script to supply one, so this idle call
  // counts as an endless wait and ends the run.
  EXPECT_THROW(machine::DosIdle(), harness::Ended);
}

int breaks = 0;
void CountBreak() {
  ++breaks;
}

// With no handler installed, a break arrives as the key word 0 and sets bit 7 of the byte at
// 40:71h.
TEST(CtrlBreak, FirmwareDefaultStoresKeyZeroAndFlagsTheBreak) {
  harness::Machine m(Keys("{Ctrl-Break}a"));
  EXPECT_EQ(machine::KeyRead(), 0x0000);
  EXPECT_EQ(machine::PeekByte(0x40, 0x71) & 0x80, 0x80);
  EXPECT_EQ(machine::KeyRead(), 0x1E61);
  EXPECT_EQ(m.traffic().Count(vpc::Entry::Kind::CtrlBreak), 1u);
}

TEST(CtrlBreak, InstalledHandlerRunsInsteadAndReturnOnlyDoesNothing) {
  breaks = 0;
  harness::Machine m(Keys("{Ctrl-Break}a{Ctrl-Break}b"));
  const machine::FarPtr entry = machine::InterruptEntry(CountBreak);
  EXPECT_EQ(entry, machine::InterruptEntry(CountBreak));  // one per handler
  EXPECT_NE(entry, machine::ReturnOnlyEntry());
  // From here the break no longer reaches the firmware's default, so KeyRead goes on to a, and the
  // byte at 40:71h stays 0.
  machine::DosSetVector(0x1B, entry);
  EXPECT_EQ(machine::KeyRead(), 0x1E61);  // no key from the break
  EXPECT_EQ(breaks, 1);
  machine::DosSetVector(0x1B, machine::ReturnOnlyEntry());
  EXPECT_EQ(machine::KeyRead(), 0x3062);
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(machine::PeekByte(0x40, 0x71), 0);
}

uint16_t clickAx, clickBx;
int clicks = 0;
void OnMouse(uint16_t ax, uint16_t bx, uint16_t, uint16_t) {
  clickAx = ax;
  clickBx = bx;
  ++clicks;
}

TEST(Click, CallsTheHandlerForLeftPressesOnly) {
  clicks = 0;
  vpc::Config config = Keys("{Click}a{Click}b");
  config.mouse.present = true;
  harness::Machine m(config);
  // Mask bit 1 selects left presses and bit 2 left releases; the handler gets the event in ax and
  // the buttons held down in bx.
  machine::MouseSetEventHandler(0x0002, OnMouse);
  EXPECT_EQ(machine::KeyRead(), 0x1E61);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(clickAx, 2);
  EXPECT_EQ(clickBx, 1);
  machine::MouseSetEventHandler(0x0004, OnMouse);  // releases only
  EXPECT_EQ(machine::KeyRead(), 0x3062);
  EXPECT_EQ(clicks, 1);
  // Both clicks are recorded: value 1 for the one that called the handler, 0 for the one its mask
  // left out.
  const auto delivered = m.traffic().Of(vpc::Entry::Kind::Click);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].value, 1);
  EXPECT_EQ(delivered[1].value, 0);
}

}  // namespace
