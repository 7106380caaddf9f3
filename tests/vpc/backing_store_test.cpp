// Backing stores: memory, and image files mapped into memory.
#include "vpc/backing_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class ImageFile : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vpc_store_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    path_ = dir_ + "/disk.img";
  }
  void TearDown() override {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  std::vector<uint8_t> FileBytes() {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string dir_, path_;
};

TEST_F(ImageFile, MissingImageIsCreatedSparseAndWritesReachTheFile) {
  constexpr uint64_t size = 8u << 20;
  vpc::OpenedStore s = vpc::OpenImage(path_, false, size);
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.store->Size(), size);
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_LT(uint64_t(st.st_blocks) * 512, size / 2);  // sparse
  const uint8_t data[4] = {1, 2, 3, 4};
  ASSERT_EQ(s.store->Write(size - 4, data, 4), "");
  ASSERT_EQ(s.store->Flush(), "");
  const std::vector<uint8_t> bytes = FileBytes();
  ASSERT_EQ(bytes.size(), size);
  EXPECT_EQ(bytes[size - 1], 4);
  EXPECT_EQ(bytes[0], 0);
}

TEST_F(ImageFile, ReadOnlyImageRefusesWritesAndRangesAreChecked) {
  { std::ofstream(path_, std::ios::binary) << std::string(1024, 'x'); }
  vpc::OpenedStore s = vpc::OpenImage(path_, true);
  ASSERT_EQ(s.error, "");
  EXPECT_TRUE(s.store->ReadOnly());
  uint8_t b[4];
  EXPECT_EQ(s.store->Read(1020, b, 4), "");
  EXPECT_EQ(b[3], 'x');
  EXPECT_NE(s.store->Read(1021, b, 4), "");
  EXPECT_NE(s.store->Write(0, b, 1), "");
}

TEST_F(ImageFile, MissingImageWithoutASizeAndEmptyImageAreErrors) {
  const vpc::OpenedStore missing = vpc::OpenImage(path_, false);
  EXPECT_EQ(missing.store, nullptr);
  EXPECT_NE(missing.error.find(path_), std::string::npos);
  { std::ofstream(path_, std::ios::binary); }
  EXPECT_NE(vpc::OpenImage(path_, false).error, "");
}

TEST(MemoryStore, HoldsItsBytesAndChecksRanges) {
  auto s = vpc::MakeMemoryStore(std::vector<uint8_t>{9, 8, 7});
  uint8_t b[3];
  EXPECT_EQ(s->Read(0, b, 3), "");
  EXPECT_EQ(b[2], 7);
  EXPECT_NE(s->Write(2, b, 2), "");
  EXPECT_NE(s->Read(UINT64_MAX, b, 2), "");
}

}  // namespace
