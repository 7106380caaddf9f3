// The host hooks and the endings of a run.
#include "vpc/run_control.h"

#include <cstdio>
#include <cstdlib>

namespace vpc {

uint64_t SeamActivity = 0;

namespace {
HostHooks hooks;
}

void SetHostHooks(HostHooks h) {
  hooks = std::move(h);
}
const HostHooks &CurrentHostHooks() {
  return hooks;
}

void EndRun(uint8_t exitCode) {
  if (hooks.exit) hooks.exit(exitCode);
  // No exit hook (or one that returned): end the process with the code.
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

void FailRun(const std::string &failure) {
  if (hooks.failure) hooks.failure(failure);
  std::fprintf(stderr, "virtual PC: %s\n", failure.c_str());
  std::fflush(nullptr);
  std::abort();
}

void Refresh() {
  if (hooks.refresh) hooks.refresh();
}

}  // namespace vpc
