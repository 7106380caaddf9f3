#include "cloner/number_prompt.h"

#include "kit/kit.h"

namespace cloner {

namespace {

constexpr uint32_t DecimalPositiveLimit = 0x7FFFFFFF;
constexpr uint32_t DecimalNegativeLimit = 0x80000000;

// The value of c as a digit of the given base, or -1.
int8_t DigitValue(char c, uint8_t base) {
  if (c >= '0' && c <= '9') return int8_t(c - '0');
  if (base == 16 && c >= 'A' && c <= 'F') return int8_t(c - 'A' + 10);
  if (base == 16 && c >= 'a' && c <= 'f') return int8_t(c - 'a' + 10);
  return -1;
}

// Accumulates the digits from text[i] to the end into magnitude; false when
// there are none, a character is no digit, or the magnitude passes limit.
bool ReadDigits(const runtime::BString &text, uint8_t i, uint8_t base,
                uint32_t limit, uint32_t &magnitude) {
  if (i >= text.length) return false;
  magnitude = 0;
  for (; i < text.length; ++i) {
    const int8_t digit = DigitValue(text.text[i], base);
    if (digit < 0) return false;
    if (magnitude > (limit - uint32_t(digit)) / base) return false;
    magnitude = magnitude * base + uint32_t(digit);
  }
  return true;
}

}  // namespace

uint16_t ParseNumber(const runtime::BString &text) {
  uint8_t i = 0;
  while (i < text.length && text.text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.length && (text.text[i] == '+' || text.text[i] == '-')) {
    negative = text.text[i] == '-';
    ++i;
  }
  uint32_t magnitude;
  bool valid;
  if (i < text.length && text.text[i] == '$') {
    valid = ReadDigits(text, uint8_t(i + 1), 16, 0xFFFFFFFF, magnitude);
  } else {
    const uint32_t limit =
        negative ? DecimalNegativeLimit : DecimalPositiveLimit;
    valid = ReadDigits(text, i, 10, limit, magnitude);
  }
  if (!valid) return 0;
  return uint16_t(negative ? 0u - magnitude : magnitude);
}

uint16_t ReadNumber() {
  runtime::BString line;
  kit::ReadLine(line);
  return ParseNumber(line);
}

}  // namespace cloner
