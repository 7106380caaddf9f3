// Bounded strings: the 255-character bound, the terminating zero, search and
// decimal formatting.
#include "runtime/bstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using runtime::BString;

// The string is built from the length field, not up to the first zero, so zeros inside a text
// survive into the comparison.
std::string Text(const BString &s) {
  return std::string(s.text, s.length);
}

TEST(BStringTest, AppendsStopAtTheBoundAndKeepTheZero) {
  BString s;
  const std::string long_text(300, 'x');
  // 300 characters are cut to 255, which puts the terminating zero at index 255, the 256th byte of
  // the buffer.
  runtime::Assign(s, long_text.c_str());
  EXPECT_EQ(s.length, 255);
  EXPECT_EQ(s.text[255], 0);
  // Appending to a full string must change nothing: the last character stays 'x' and the zero is
  // not overwritten.
  runtime::AppendChar(s, 'y');
  runtime::AppendNumber(s, 7);
  EXPECT_EQ(s.length, 255);
  EXPECT_EQ(s.text[254], 'x');
  EXPECT_EQ(s.text[255], 0);
}

// Texts of a known length: the characters given, zeros among them, cut
// at the bound with the terminating zero kept.
TEST(BStringTest, AppendCharsCopiesTheCountGivenUpToTheBound) {
  BString s;
  runtime::Assign(s, "at");
  runtime::AppendLiteral(s, " cylinder ");
  // The count of 3 decides, not the zero in the middle: 2 + 10 + 3 gives a length of 15.
  runtime::AppendChars(s, "x\0y", 3);
  EXPECT_EQ(Text(s), std::string("at cylinder x\0y", 15));
  EXPECT_EQ(s.text[15], 0);
  runtime::AppendChars(s, "", 0);
  EXPECT_EQ(s.length, 15);
  const std::string long_text(250, 'x');
  runtime::Assign(s, long_text.c_str());
  // Only 5 of the 9 characters fit after 250, so the text ends in ", sec".
  runtime::AppendLiteral(s, ", sector ");
  EXPECT_EQ(Text(s), long_text + ", sec");
  EXPECT_EQ(s.text[255], 0);
  runtime::AppendLiteral(s, "more");
  EXPECT_EQ(s.length, 255);
}

TEST(BStringTest, AppendOfItselfDoublesTheText) {
  BString s;
  runtime::Assign(s, "ab");
  // Source and target are the same object, so a copy that ran until the source's zero or its
  // growing length would chase its own output.
  runtime::Append(s, s);
  EXPECT_EQ(Text(s), "abab");
  EXPECT_EQ(s.text[4], 0);
}

TEST(BStringTest, AssignReplacesAndTruncateOnlyShortens) {
  BString s;
  runtime::Assign(s, "first text");
  runtime::Assign(s, "two");
  EXPECT_EQ(Text(s), "two");
  EXPECT_EQ(s.text[3], 0);
  // A limit above the current length of 3 is no error and leaves the text alone.
  runtime::Truncate(s, 10);
  EXPECT_EQ(Text(s), "two");
  runtime::Truncate(s, 1);
  EXPECT_EQ(Text(s), "t");
  EXPECT_EQ(s.text[1], 0);
}

TEST(BStringTest, ContainsFindsNeedlesAnywhere) {
  struct Case {
    const char *text, *needle;
    bool found;
  };
  // "aab" needs the search to start again one character after a partial match: "aa" fails at index
  // 0, "ab" matches at index 1. An empty needle is found in any text, an empty one included.
  const Case cases[] = {
      {"WINDOWS_NT", "WINDOWS_NT", true},
      {"XWINDOWS_NTX", "WINDOWS_NT", true},
      {"WINDOWS_N", "WINDOWS_NT", false},
      {"aab", "ab", true},
      {"abc", "", true},
      {"", "", true},
      {"", "a", false},
      {"abc", "abd", false},
  };
  for (const Case &c : cases) {
    BString s;
    runtime::Assign(s, c.text);
    EXPECT_EQ(runtime::Contains(s, c.needle), c.found)
        << c.text << " / " << c.needle;
  }
}

TEST(BStringTest, FormatUnsignedHasNoLeadingZeros) {
  struct Case {
    uint32_t value;
    const char *digits;
  };
  const Case cases[] = {{0, "0"},         {7, "7"},
                        {10, "10"},       {65535, "65535"},
                        {65536, "65536"}, {4294967295u, "4294967295"}};
  for (const Case &c : cases) {
    // Ten digits for the largest 32-bit value, 4294967295, and the terminating zero.
    char buffer[11];
    const uint8_t n = runtime::FormatUnsigned(buffer, c.value);
    EXPECT_STREQ(buffer, c.digits);
    // The count returned leaves out the terminating zero.
    EXPECT_EQ(n, std::string(c.digits).size());
    BString s;
    runtime::Assign(s, "at ");
    runtime::AppendNumber(s, c.value);
    EXPECT_EQ(Text(s), std::string("at ") + c.digits);
    EXPECT_EQ(s.text[s.length], 0);
  }
}

// A number that meets the bound keeps its leading digits.
TEST(BStringTest, AppendNumberIsCutAtTheBoundFromTheEnd) {
  BString s;
  // 252 characters leave room for 3 of the 6 digits.
  const std::string long_text(252, 'x');
  runtime::Assign(s, long_text.c_str());
  runtime::AppendNumber(s, 123456);
  EXPECT_EQ(Text(s), long_text + "123");
  EXPECT_EQ(s.text[255], 0);
}

TEST(BStringTest, TextLengthIsCutAt255) {
  const std::string long_text(400, 'z');
  EXPECT_EQ(runtime::TextLength(long_text.c_str()), 255);
  EXPECT_EQ(runtime::TextLength(""), 0);
  EXPECT_EQ(runtime::TextLength("abc"), 3);
}

}  // namespace
