// The demo machine: two small images in ./demo, the source filled with
// sectors that name their own address, one of its sectors unreadable.
#pragma once

#include <string>
#include <vector>

#include "host/drvclone/options.h"
#include "vpc/config.h"

namespace host {

struct Demo {
  DriveArgument source, target;  // for drives 80h and 81h
  std::vector<vpc::Fault> sourceFaults;
};

// Makes ./demo with demo/source.img and demo/target.img; where ./demo
// exists, says so on standard error and remakes the two images (never
// through a link, never while another run has them locked). Returns an
// error message or empty.
std::string MakeDemo(Demo &demo);

// The text that fills a sector of the demo source (512 bytes).
std::string DemoSectorText(uint16_t cylinder, uint8_t head, uint8_t sector);

}  // namespace host
