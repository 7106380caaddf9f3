// What the Linux front end plugs into the virtual PC: its keys, its screen
// refresh and its endings. Tests leave these empty (the harness sets its own
// endings).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vpc/key_script.h"

namespace vpc {

struct HostHooks {
  // Key source used once the key script is used up. pollKey: true with the
  // item when one is ready, at once otherwise. waitKey: blocks for one.
  std::function<bool(ScriptItem &item)> pollKey;
  std::function<ScriptItem()> waitKey;
  // Called on every key poll, key wait and DOS idle call; the front end
  // throttles its own redraws.
  std::function<void()> refresh;
  // Called on a DOS idle call right after a key poll that found nothing,
  // once the key script is used up: the program is waiting for a key by
  // polling. The front end may block here briefly for a key, or end the run
  // when it has none to give. Unset: without pollKey and waitKey that is a
  // failure, as for a wait.
  std::function<void()> idle;
  // The program sounded the bell (BEL through the video firmware).
  std::function<void()> bell;
  // The program ended with exit code (DosExit). Must not return.
  std::function<void(uint8_t exitCode)> exit;
  // The run cannot go on (the key script is used up while the program waits
  // for a key and there is no key source, a firmware fault). Must not return.
  std::function<void(const std::string &failure)> failure;
};

// Replaces the hooks of the current and every later machine.
void SetHostHooks(HostHooks hooks);
const HostHooks &CurrentHostHooks();

}  // namespace vpc
