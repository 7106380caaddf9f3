// --ide-trace: the commands sent to the hard drives, taken from QEMU's
// trace of its IDE controller (its ide_ioport_write and ide_exec_cmd
// events, the events IdeTraceEvents names).
#pragma once

#include <istream>
#include <string>

namespace onpc {

inline constexpr const char *IdeTraceEvents[] = {"ide_ioport_write",
                                                 "ide_exec_cmd"};

// The primary channel's commands in the order sent, a line each: "hd0 20"
// (the drive, as the last write to the drive/head register selected it,
// and the command byte). The secondary channel's (our boot CD's) are left
// out.
std::string IdeCommands(std::istream &trace);

}  // namespace onpc
