// KEYS: a test tool that types key words into the firmware's keyboard buffer
// for the program run after it. "KEYS 316E 1C0D" stores n, then Enter.
// Exit code 0 when every key was stored, 1 for a word that is not hex, 2 when
// the buffer is full (it holds 15 keys).
#include "disk/machine/machine.h"
#include "disk/machine/pc_facts.h"
#include "disk/machine/program_main.h"

namespace {

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void ProgramMain() {
  uint8_t tail[1 + pc::psp::TailBytes];
  machine::CopyFromFar(tail, machine::DosGetPsp(), pc::psp::Tail, sizeof tail);
  unsigned length =
      tail[0] <= pc::psp::TailLength ? tail[0] : pc::psp::TailLength;
  unsigned i = 1;
  while (i <= length) {
    if (tail[i] == ' ' || tail[i] == '\t') {
      ++i;
      continue;
    }
    uint16_t key = 0;
    unsigned digits = 0;
    for (; i <= length && tail[i] != ' ' && tail[i] != '\t'; ++i, ++digits) {
      int d = HexDigit(tail[i]);
      if (d < 0 || digits == 4) machine::DosExit(1);
      key = static_cast<uint16_t>(key << 4 | d);
    }
    if (machine::KeyStore(key) != 0) machine::DosExit(2);
  }
  machine::DosExit(0);
}
