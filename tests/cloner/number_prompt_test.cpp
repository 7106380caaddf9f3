// The number prompts' conversion of a typed line, without a machine.
#include "cloner/number_prompt.h"

#include <gtest/gtest.h>

namespace {

struct Typed {
  const char *text;
  uint16_t value;
};

class ParseNumber : public testing::TestWithParam<Typed> {};

// The line is read as a 32-bit number and the low half is the result: 65536 gives 0, 65537 gives 1
// and -1 gives 65535.
TEST_P(ParseNumber, GivesTheLow16BitsOrZero) {
  runtime::BString line;
  runtime::Assign(line, GetParam().text);
  EXPECT_EQ(cloner::ParseNumber(line), GetParam().value)
      << '"' << GetParam().text << '"';
}

// Zero also stands for refused text. 2147483648 is one past the largest decimal number taken, and
// a blank behind the digits spoils the line while blanks before them do not. A hexadecimal number
// may fill all 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumber,
    testing::Values(Typed{"", 0}, Typed{"5000", 5000}, Typed{"0", 0},
                    Typed{"12a", 0}, Typed{"12 ", 0}, Typed{"  12", 12},
                    Typed{"-1", 65535}, Typed{"65536", 0}, Typed{"65537", 1},
                    Typed{"$3FF", 1023}, Typed{"$3ff", 1023}, Typed{"+7", 7},
                    Typed{"-$10", 0xFFF0}, Typed{"+", 0}, Typed{"-", 0},
                    Typed{"$", 0}, Typed{" ", 0}, Typed{"1 2", 0},
                    Typed{"0x10", 0}, Typed{"$G", 0}, Typed{"--1", 0},
                    Typed{"2147483647", 0xFFFF}, Typed{"2147483648", 0},
                    Typed{"-2147483648", 0}, Typed{"-2147483649", 0},
                    Typed{"$FFFFFFFF", 0xFFFF}, Typed{"$100000000", 0},
                    Typed{"$00000000012", 0x12},
                    Typed{"0000000000000000000099", 99}));

}  // namespace
