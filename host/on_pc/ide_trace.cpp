#include "host/on_pc/ide_trace.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "disk/machine/pc_facts.h"

namespace onpc {

namespace {

// The hexadecimal field after "key " in line ("0x..."), or empty.
std::string Field(const std::string &line, const std::string &key) {
  const size_t at = line.find(key + " 0x");
  if (at == std::string::npos) return {};
  const size_t start = at + key.size() + 1;
  size_t end = start + 2;
  while (end < line.size() && isxdigit(static_cast<unsigned char>(line[end])))
    ++end;
  return line.substr(start, end - start);
}

long Number(const std::string &field) {
  return field.empty() ? -1 : strtol(field.c_str(), nullptr, 16);
}

bool Primary(long port) {
  return port >= pc::ide::Data && port <= pc::ide::Command;
}

}  // namespace

std::string IdeCommands(std::istream &trace) {
  std::string primaryBus, commands;
  int unit = 0;
  for (std::string line; std::getline(trace, line);) {
    if (line.find(IdeTraceEvents[0]) != std::string::npos) {
      // "IDE PIO wr @ 0x1f6 (Device/Head); val 0xa0; bus 0x...; ..."
      const long port = Number(Field(line, "@"));
      if (!Primary(port)) continue;
      primaryBus = Field(line, "bus");
      if (port == pc::ide::DriveHead)
        unit = Number(Field(line, "val")) & pc::ide::SecondDeviceBit ? 1 : 0;
    } else if (line.find(IdeTraceEvents[1]) != std::string::npos) {
      // "IDE exec cmd: bus 0x...; state 0x...; cmd 0x20"
      if (primaryBus.empty() || Field(line, "bus") != primaryBus) continue;
      char text[16];
      snprintf(text, sizeof text, "hd%d %02lX\n", unit,
               Number(Field(line, "cmd")) & 0xFF);
      commands += text;
    }
  }
  return commands;
}

}  // namespace onpc
