// Bounded strings: at most 255 characters, with their length, never a heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

struct BString {
  uint8_t length = 0;
  char text[256] = {};  // text[length] is always 0
};

// Replaces s with the zero-terminated text (cut at 255 characters).
void Assign(BString &s, const char *text);
// Appends text, a character or an unsigned decimal number (cut at 255).
void Append(BString &s, const char *text);
void Append(BString &s, const BString &text);
void AppendChar(BString &s, char c);
// Appends count characters of text, whose length the caller knows (cut at
// 255): one block copy, no search for the end.
void AppendChars(BString &s, const char *text, uint8_t count);
// A string literal, its length known when compiling.
template <size_t N>
void AppendLiteral(BString &s, const char (&text)[N]) {
  static_assert(N >= 1 && N <= 256, "a literal of at most 255 characters");
  AppendChars(s, text, uint8_t(N - 1));
}
void AppendNumber(BString &s, uint32_t value);
// Keeps at most the first n characters.
void Truncate(BString &s, uint8_t n);
// True when needle occurs anywhere in s (an empty needle always does).
bool Contains(const BString &s, const char *needle);
// Length of a zero-terminated text, cut at 255.
uint8_t TextLength(const char *text);

// Unsigned decimal digits of value into buffer (at least 11 bytes), zero-
// terminated, no leading zeros; returns the number of digits.
uint8_t FormatUnsigned(char *buffer, uint32_t value);

}  // namespace runtime
