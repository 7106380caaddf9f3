// Bounded strings of at most 255 characters.
#include "runtime/bstring.h"

namespace runtime {

namespace {
constexpr uint8_t MaxLength = 255;

// The decimal digits of value, lowest first; returns how many (1 to 10).
uint8_t ReversedDigits(char reversed[10], uint32_t value) {
  uint8_t count = 0;
  do {
    reversed[count++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return count;
}
}  // namespace

void Assign(BString &s, const char *text) {
  s.length = 0;
  s.text[0] = 0;
  Append(s, text);
}

// The length is kept in a local: stores through s.text could alias it.
void Append(BString &s, const char *text) {
  uint8_t length = s.length;
  while (*text && length < MaxLength) s.text[length++] = *text++;
  s.length = length;
  s.text[length] = 0;
}

void Append(BString &s, const BString &text) {
  // Copy by length: text may be s itself.
  const uint8_t count = text.length;
  for (uint8_t i = 0; i < count && s.length < MaxLength; ++i)
    s.text[s.length++] = text.text[i];
  s.text[s.length] = 0;
}

void AppendChars(BString &s, const char *text, uint8_t count) {
  const uint8_t room = uint8_t(MaxLength - s.length);
  if (count > room) count = room;
  __builtin_memcpy(s.text + s.length, text, count);
  s.length = uint8_t(s.length + count);
  s.text[s.length] = 0;
}

void AppendChar(BString &s, char c) {
  if (s.length == MaxLength) return;
  s.text[s.length++] = c;
  s.text[s.length] = 0;
}

// The digits come lowest first, so they are appended from the top down.
void AppendNumber(BString &s, uint32_t value) {
  char reversed[10];
  uint8_t count = ReversedDigits(reversed, value);
  uint8_t length = s.length;
  while (count && length < MaxLength) s.text[length++] = reversed[--count];
  s.length = length;
  s.text[length] = 0;
}

void Truncate(BString &s, uint8_t n) {
  if (n >= s.length) return;
  s.length = n;
  s.text[n] = 0;
}

bool Contains(const BString &s, const char *needle) {
  const uint8_t n = TextLength(needle);
  if (n > s.length) return false;
  for (uint16_t start = 0; start + n <= s.length; ++start) {
    uint8_t i = 0;
    while (i < n && s.text[start + i] == needle[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

uint8_t TextLength(const char *text) {
  uint8_t n = 0;
  while (n < MaxLength && text[n]) ++n;
  return n;
}

uint8_t FormatUnsigned(char *buffer, uint32_t value) {
  char reversed[10];
  const uint8_t count = ReversedDigits(reversed, value);
  for (uint8_t i = 0; i < count; ++i) buffer[i] = reversed[count - 1 - i];
  buffer[count] = 0;
  return count;
}

}  // namespace runtime
