/*
 * Both functions share one ASCII rule, which takes 20h off a to z (61h becomes 41h); UpcaseText
 * changes a copy.
 */
#include "console/upcase.h"

namespace console {

namespace {

char Upcase(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 0x20) : c;
}

}  // namespace

runtime::BString UpcaseText(const runtime::BString &text) {
  runtime::BString result = text;
  for (uint8_t i = 0; i < result.length; ++i)
    result.text[i] = Upcase(result.text[i]);
  return result;
}

char UpcaseKey(char c) {
  return Upcase(c);
}

}  // namespace console
