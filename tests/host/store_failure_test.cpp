// The store's errors in the front end's words: each kind of failure, with
// the path of its store, in the text the programs print.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "host/common/errors.h"
#include "store/store_error.h"

namespace host {
namespace {

using E = store::StoreError;

struct WordsCase {
  const char *name;
  E error;
  const char *text;  // of StoreFailure("d/t.img", error)
};

class StoreWords : public testing::TestWithParam<WordsCase> {};

TEST_P(StoreWords, NameThePathAndTheBytes) {
  EXPECT_EQ(message::StoreFailure("d/t.img", GetParam().error),
            GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StoreWords,
    testing::Values(
        WordsCase{
            "OutOfRange",
            {.what = E::OutOfRange, .offset = 1021, .count = 4, .size = 1024},
            "access of 4 bytes at offset 1021 lies outside the store of "
            "1024 bytes"},
        WordsCase{"ReadFailed",
                  {.what = E::ReadFailed, .errorNumber = EIO, .offset = 4096},
                  "d/t.img: reading at offset 4096: Input/output error"},
        WordsCase{"MediumEnded",
                  {.what = E::MediumEnded, .offset = 1572864},
                  "d/t.img: reading at offset 1572864: the medium ends before "
                  "it now"},
        WordsCase{
            "ReadOnly", {.what = E::ReadOnly}, "d/t.img: opened read-only"},
        WordsCase{"PartSector",
                  {.what = E::PartSector, .offset = 512, .count = 100},
                  "d/t.img: a write of part of a sector (100 bytes at offset "
                  "512)"},
        WordsCase{"NoRoom",
                  {.what = E::NoRoom,
                   .errorNumber = ENOSPC,
                   .offset = 921600,
                   .count = 512},
                  "d/t.img: no room for 512 bytes at offset 921600: No space "
                  "left on device"},
        WordsCase{"CutShort",
                  {.what = E::CutShort,
                   .offset = 1572864,
                   .count = 512,
                   .size = 524288},
                  "d/t.img: the image now ends at 524288 bytes (cut short "
                  "while in use)"},
        WordsCase{"WriteFailed",
                  {.what = E::WriteFailed,
                   .errorNumber = EFBIG,
                   .offset = 8192,
                   .count = 1024},
                  "d/t.img: writing 1024 bytes at offset 8192: File too large"},
        WordsCase{"StatFailed",
                  {.what = E::StatFailed, .errorNumber = EBADF},
                  "d/t.img: Bad file descriptor"},
        WordsCase{"SyncFailed",
                  {.what = E::SyncFailed, .errorNumber = EIO},
                  "d/t.img: Input/output error"},
        WordsCase{"OpenFailed",
                  {.what = E::OpenFailed, .errorNumber = ENOENT},
                  "d/t.img: No such file or directory"},
        WordsCase{"NotADrive",
                  {.what = E::NotADrive},
                  "d/t.img: neither a regular file nor a block device"},
        WordsCase{"Locked",
                  {.what = E::Locked},
                  "d/t.img: is in use by another program (locked)"},
        WordsCase{"SectorSize",
                  {.what = E::SectorSize, .size = 4096},
                  "d/t.img: has logical sectors of 4096 bytes; only a device "
                  "of 512-byte sectors can be a drive"},
        WordsCase{"Empty", {.what = E::Empty}, "d/t.img: is empty"},
        WordsCase{"CutByAnother",
                  {.what = E::CutByAnother, .size = 153600},
                  "d/t.img: cut short to 153600 bytes by another program "
                  "during the run"},
        WordsCase{"HolesMade",
                  {.what = E::HolesMade},
                  "d/t.img: holes made where this run wrote by another "
                  "program during the run"}),
    [](const auto &info) { return std::string(info.param.name); });

// A store that could not be opened is refused in the words of the front
// end's other refusals.
TEST(StoreWords, OpenRefusalsNameThePathOnce) {
  EXPECT_EQ(message::CannotOpen("t.img", E{.what = E::Locked}),
            "cannot open t.img: is in use by another program (locked)");
  EXPECT_EQ(message::CannotOpen(
                "t.img", E{.what = E::OpenFailed, .errorNumber = EACCES}),
            "cannot open t.img: Permission denied");
  EXPECT_EQ(message::CannotOpen("t.img", E{.what = E::Empty}),
            "cannot open t.img: is empty");
}

}  // namespace
}  // namespace host
