// A process that outlives on-pc: however on-pc ends (SIGKILL, a fault), the
// PC ends with it and what the PC and on-pc leave behind goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace onpc {

// Makes the calling child (between fork and exec) end by SIGKILL when
// on-pc ends; parent is on-pc's process id. Ends the child when on-pc has
// already gone.
void EndWithParent(pid_t parent);

// Forks the watcher: once on-pc has ended, however it did, it kills pc
// (when it still runs), waits until it is gone, then removes files and the
// folder dir (both empty when there is nothing). Files are named whole
// here, since the watcher may not allocate after the fork.
void WatchOver(pid_t pc, const std::vector<std::string> &files,
               const std::string &dir);

// Tells the watcher that on-pc has ended the PC itself: it is not killed
// again (its process id may be another's by then).
void PcStopped();

}  // namespace onpc
