// Port dispatch. Ports no device answers read FFh (an empty bus).
#include "vpc/ports.h"

#include "disk/machine/pc_facts.h"
#include "vpc/clock.h"
#include "vpc/cmos.h"
#include "vpc/ide.h"
#include "vpc/run_control.h"
#include "vpc/speaker.h"
#include "vpc/vpc.h"

namespace vpc {

namespace {

void Record(Entry::Kind kind, uint16_t port, uint16_t value, uint8_t width) {
  // Comes before the enabled test, so an access counts as activity even when nothing is recorded.
  NoteActivity();
  Traffic &traffic = CurrentTraffic();
  if (!traffic.enabled) return;
  Entry e;
  e.kind = kind;
  e.port = port;
  e.value = value;
  e.width = width;
  e.startMs = NowMs();
  traffic.Record(e);
}

uint8_t DeviceIn(uint16_t port) {
  if (IsIdePort(port)) return IdeIn(port);
  // The timer's control port is missing here although DeviceOut accepts it: reading it gives FFh.
  switch (port) {
    case pc::timer::Channel2Port:
    case pc::timer::SpeakerPort:
      return SpeakerIn(port);
    case pc::cmos::IndexPort:
    case pc::cmos::DataPort:
      return CmosIn(port);
    default:
      return 0xFF;
  }
}

void DeviceOut(uint16_t port, uint8_t value) {
  if (IsIdePort(port)) return IdeOut(port, value);
  switch (port) {
    case pc::timer::Channel2Port:
    case pc::timer::ControlPort:
    case pc::timer::SpeakerPort:
      return SpeakerOut(port, value);
    case pc::cmos::IndexPort:
    case pc::cmos::DataPort:
      return CmosOut(port, value);
    default:
      return;
  }
}

}  // namespace

uint8_t PortRead(uint16_t port) {
  // Time moves first, so the device answers for the moment after the access cost. The entry
  // follows the answer because it carries the value read.
  Advance(cost::PortRead);
  const uint8_t value = DeviceIn(port);
  Record(Entry::Kind::PortIn, port, value, 1);
  return value;
}

void PortWrite(uint16_t port, uint8_t value) {
  // The value is known beforehand, so the entry is made before the device acts and precedes
  // anything the device records in response.
  Record(Entry::Kind::PortOut, port, value, 1);
  DeviceOut(port, value);
}

// Word accesses: only the IDE data port takes them; elsewhere the bus
// gives FFFFh.
uint16_t PortReadWord(uint16_t port) {
  Advance(cost::PortRead);
  // A word read elsewhere is not split into two byte reads, so no other device sees it.
  const uint16_t value = port == pc::ide::Data ? IdeInWord() : 0xFFFF;
  Record(Entry::Kind::PortIn, port, value, 2);
  return value;
}

void PortWriteWord(uint16_t port, uint16_t value) {
  Record(Entry::Kind::PortOut, port, value, 2);
  // A word sent to another port is still recorded, with width 2, and then dropped.
  if (port == pc::ide::Data) IdeOutWord(value);
}

}  // namespace vpc
