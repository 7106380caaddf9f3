#include "console/message_window.h"

#include "console/boxes.h"
#include "console/flush_keys.h"
#include "console/palette.h"
#include "console/screen_write.h"
#include "console/wait_ms.h"
#include "console/window_stack.h"
#include "kit/kit.h"

namespace console {

namespace {

constexpr uint8_t MaxText = 67;
constexpr int16_t DefaultTimeout = 1500;
constexpr int16_t WaitForKey = 5000;  // and above: no timeout at all
constexpr uint16_t StepMs = 100;
constexpr char Prompt[] = " Press a key to continue ";
constexpr uint8_t PromptLength = sizeof Prompt - 1;  // 25

// Waits for the prompt's key or button.
uint16_t WaitForKeyWithPrompt(uint8_t x, uint8_t y, uint8_t n, uint8_t frameFg,
                              uint8_t bg) {
  // Centred under the text; floor division, so a short text moves it left.
  const int16_t shift = int16_t(n - PromptLength) >> 1;
  runtime::BString prompt;
  runtime::Assign(prompt, Prompt);
  WriteXY(uint8_t(x + 2 + shift), uint8_t(y + 1), prompt, frameFg, bg);
  return kit::ReadKeyOrButton();
}

// Steps of 100 ms, each followed by a look for a key or button, while
// 100 x steps (16-bit signed) stays within the timeout.
uint16_t WaitForKeyOrTimeout(int16_t timeout) {
  int16_t steps = 0;
  do {
    WaitMs(StepMs);
    ++steps;
    if (kit::KeyPressed() || kit::MouseButtonPending())
      return kit::ReadKeyOrButton();
  } while (int16_t(StepMs * steps) <= timeout);
  return MessageTimedOut;
}

}  // namespace

uint16_t MessageWindowAt(const runtime::BString &text, uint8_t x, uint8_t y,
                         uint8_t frameFg, uint8_t textFg, uint8_t bg,
                         int16_t timeout) {
  runtime::BString shown = text;
  runtime::Truncate(shown, MaxText);
  const uint8_t n = shown.length;
  FlushKeys();
  if (timeout == 0) timeout = DefaultTimeout;
  const uint8_t right = uint8_t(x + n + 1);
  PushWindow(frameFg, bg, x, y, right, y);
  DrawShadow(palBlack, x, y, right, y);
  WriteXY(uint8_t(x + 1), y, shown, textFg, bg);
  const uint16_t result = timeout >= WaitForKey
                              ? WaitForKeyWithPrompt(x, y, n, frameFg, bg)
                              : WaitForKeyOrTimeout(timeout);
  PopWindow(1);
  FlushKeys();
  return result;
}

uint16_t MessageWindow(const runtime::BString &text, uint8_t y, uint8_t frameFg,
                       uint8_t textFg, uint8_t bg, int16_t timeout) {
  const uint8_t n = text.length < MaxText ? text.length : MaxText;
  return MessageWindowAt(text, uint8_t(40 - n / 2), y, frameFg, textFg, bg,
                         timeout);
}

}  // namespace console
