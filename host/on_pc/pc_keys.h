// Key words (scan code high, character low) as a PC's keyboard types them:
// the set 1 scan codes QEMU's send-key takes, and the bytes a terminal
// sends for them, which Bochs's terminal display takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace onpc {

// The keys held down, in order: modifiers first, the key last.
std::vector<uint8_t> ScanCodesOf(uint16_t keyWord);

// What an xterm sends for the key; empty when it sends nothing of its own.
std::string TerminalBytesOf(uint16_t keyWord);

}  // namespace onpc
