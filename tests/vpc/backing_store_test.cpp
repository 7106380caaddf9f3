// Backing stores: memory, and image files mapped into memory.
#include "vpc/backing_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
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

// A writable image buffers writes: every read, the file after a flush and
// the file after a signal-handler flush must show them all, in order.
struct WriteStep {
  uint64_t offset;
  size_t count;
};

TEST_F(ImageFile, BufferedWritesReadBackAndReachTheFileInOrder) {
  constexpr uint64_t size = 4u << 20;
  constexpr size_t Sector = 512;
  vpc::OpenedStore s = vpc::OpenImage(path_, false, size);
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.store->Data(), nullptr);  // writes must pass the buffer
  std::vector<uint8_t> model(size);
  const WriteStep steps[] = {
      {0, Sector},                    // starts a run
      {Sector, Sector},               // follows on
      {Sector / 2, Sector},           // inside the run, past its end
      {8 * Sector, Sector},           // a gap: the run goes out first
      {4 * Sector, 2 * Sector},       // before the run
      {(1u << 20) - Sector, Sector},  // fills towards the buffer's size
      {1u << 20, 3 * Sector},         // follows on past the buffer's size
      {size - (1u << 20) - 1, (1u << 20) + 1},  // larger than the buffer
      {size - Sector, Sector},                  // inside what went straight out
  };
  uint8_t fill = 1;
  for (const WriteStep &step : steps) {
    std::vector<uint8_t> data(step.count);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(fill + i * 7);
    ++fill;
    ASSERT_EQ(s.store->Write(step.offset, data.data(), data.size()), "");
    std::copy(data.begin(), data.end(), model.begin() + step.offset);
    // A read across the latest write and what lies either side.
    const uint64_t from = step.offset > Sector ? step.offset - Sector : 0;
    const size_t span =
        size_t(std::min<uint64_t>(step.count + 2 * Sector, size - from));
    std::vector<uint8_t> back(span);
    ASSERT_EQ(s.store->Read(from, back.data(), span), "");
    ASSERT_TRUE(std::equal(back.begin(), back.end(), model.begin() + from))
        << "after the write at " << step.offset;
  }
  ASSERT_EQ(s.store->Flush(), "");
  EXPECT_TRUE(FileBytes() == model);

  const uint8_t last[3] = {0xA1, 0xA2, 0xA3};
  ASSERT_EQ(s.store->Write(100, last, 3), "");
  std::copy(last, last + 3, model.begin() + 100);
  s.store->FlushFromSignal();
  EXPECT_TRUE(FileBytes() == model);
}

// A write the kernel refuses after the store took it (here beyond the file
// size limit) is reported by the call that wrote it out, which then does
// not write its own bytes, and by the next Flush, and by nothing else.
TEST_F(ImageFile, FailedBufferedWriteIsReported) {
  constexpr uint64_t size = 1u << 20;
  vpc::OpenedStore s = vpc::OpenImage(path_, false, size);
  ASSERT_EQ(s.error, "");
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<uint8_t> data(512, 0x55);
  EXPECT_EQ(s.store->Write(8192, data.data(), data.size()), "");  // held
  const vpc::StoreError first = s.store->Write(0, data.data(), data.size());
  // Writes below the limit go on working and report nothing of it.
  const vpc::StoreError held = s.store->Write(0, data.data(), data.size());
  const vpc::StoreError later = s.store->Write(2048, data.data(), 512);
  const vpc::StoreError flushed = s.store->Flush();
  const vpc::StoreError again = s.store->Flush();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);
  EXPECT_NE(first.find("offset 8192"), std::string::npos) << first;
  EXPECT_EQ(held, "");
  EXPECT_EQ(later, "");
  EXPECT_NE(flushed.find("offset 8192"), std::string::npos) << flushed;
  EXPECT_EQ(again, "");  // reported once
  const std::vector<uint8_t> bytes = FileBytes();
  EXPECT_EQ(bytes[0], 0x55);
  EXPECT_EQ(bytes[2048], 0x55);
  EXPECT_EQ(bytes[8192], 0);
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
