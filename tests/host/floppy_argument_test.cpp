// flpimage's floppy arguments: paths, types, the lock mark, empty drives.
#include "host/common/floppy_argument.h"

#include <gtest/gtest.h>

#include "host/flpimage/drives.h"

namespace host {
namespace {

struct FloppyCase {
  const char *text;
  const char *path;  // null: refused
  const char *kind;  // null: from the size
  bool readOnly;
};

class FloppyArgumentTest : public ::testing::TestWithParam<FloppyCase> {};

TEST_P(FloppyArgumentTest, Parses) {
  const FloppyCase &c = GetParam();
  FloppyArgument a;
  const std::string error = ParseFloppyArgument(c.text, a);
  if (!c.path) {
    EXPECT_NE(error, "") << c.text;
    return;
  }
  ASSERT_EQ(error, "") << c.text;
  EXPECT_EQ(a.path, c.path);
  EXPECT_STREQ(a.kind ? a.kind->name : nullptr, c.kind);
  EXPECT_EQ(a.readOnly, c.readOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FloppyArgumentTest,
    ::testing::Values(FloppyCase{"f.img", "f.img", nullptr, false},
                      FloppyCase{"f.img:ro", "f.img", nullptr, true},
                      FloppyCase{"f.img:1.44M", "f.img", "1.44M", false},
                      FloppyCase{"/dev/sdc:1.44m:ro", "/dev/sdc", "1.44M",
                                 true},
                      FloppyCase{"new.img:360k", "new.img", "360K", false},
                      FloppyCase{":720K", "", "720K", false},
                      FloppyCase{":1.2M", "", "1.2M", false},
                      // Colons that are no type or mark belong to the path.
                      FloppyCase{"a:b.img", "a:b.img", nullptr, false},
                      FloppyCase{"a:1.44M:1.2M", "a:1.44M", "1.2M", false},
                      FloppyCase{"", nullptr, nullptr, false},
                      FloppyCase{":ro", nullptr, nullptr, false},
                      FloppyCase{":1.44M:ro", nullptr, nullptr, false},
                      FloppyCase{":2.88M", nullptr, nullptr, false},
                      // The mark before the type is out of order.
                      FloppyCase{"f.img:ro:1.44M", nullptr, nullptr, false},
                      FloppyCase{"f.img:ro:360K:ro", nullptr, nullptr, false}));

TEST(FloppyArgumentTest, SuffixesOutOfOrderAreRefusedWithTheOrder) {
  FloppyArgument a;
  EXPECT_EQ(ParseFloppyArgument("f.img:ro:1.44M", a),
            "f.img:ro:1.44M: ro comes last; write PATH:TYPE:ro");
}

// The "x" sectors of a pass, summed up on standard error at the end.
TEST(UnreadableSummaryTest, CountsTheSectorsWhoseLastReadFailed) {
  using vpc::Outcome;
  EXPECT_EQ(UnreadableSummary("f.img", {Outcome::Read, Outcome::Read}), "");
  EXPECT_EQ(UnreadableSummary("f.img", {}), "");
  EXPECT_EQ(UnreadableSummary("f.img", {Outcome::Read, Outcome::Read,
                                        Outcome::ReadFailed, Outcome::Read,
                                        Outcome::ReadFailed, Outcome::Written}),
            "2 sectors of f.img could not be read (x), the first of them "
            "sector 2 (counted from 0); the image holds zeros for them");
}

TEST(FloppyKinds, SizesGiveTheirTypes) {
  EXPECT_STREQ(KindOfSize(368640)->name, "360K");
  EXPECT_STREQ(KindOfSize(737280)->name, "720K");
  EXPECT_STREQ(KindOfSize(1228800)->name, "1.2M");
  EXPECT_STREQ(KindOfSize(1474560)->name, "1.44M");
  EXPECT_EQ(KindOfSize(1474561), nullptr);
  EXPECT_EQ(KindOfSize(2949120), nullptr);
}

}  // namespace
}  // namespace host
