// Read-ahead windows over a file: every byte they serve is the file's, in
// sequence, after jumps, after the file changed and after fork.
#include "store/read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using store::ReadAhead;

constexpr size_t Window = ReadAhead::WindowBytes;

// A temporary file of pseudo-random bytes, open for reading.
class ReadAheadFile : public testing::Test {
 protected:
  void Make(size_t size) {
    char name[] = "/tmp/vpc_read_ahead_XXXXXX";
    fd_ = mkstemp(name);
    ASSERT_GE(fd_, 0);
    path_ = name;
    bytes_.resize(size);
    uint32_t x = 12345;
    for (uint8_t &b : bytes_) {
      x = x * 1103515245 + 12345;
      b = uint8_t(x >> 16);
    }
    ASSERT_EQ(pwrite(fd_, bytes_.data(), size, 0), ssize_t(size));
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  // Reads count bytes at offset through ra; false when ra left them.
  bool ReadMatches(ReadAhead &ra, uint64_t offset, size_t count) {
    std::vector<uint8_t> got(count);
    if (!ra.Read(offset, got.data(), count)) return false;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes_.begin() + offset))
        << "at " << offset;
    return true;
  }
  int fd_ = -1;
  std::string path_;
  std::vector<uint8_t> bytes_;
};

// Sector by sector over many windows, to a medium whose last window is
// short.
TEST_F(ReadAheadFile, SequentialSectorsAreTheFilesBytes) {
  const size_t size = 20 * Window + 7 * 512;
  Make(size);
  ReadAhead ra(fd_, size);
  for (uint64_t at = 0; at < size; at += 512)
    ASSERT_TRUE(ReadMatches(ra, at, 512)) << at;
}

TEST_F(ReadAheadFile, JumpsStartNewRuns) {
  const size_t size = 12 * Window;
  Make(size);
  ReadAhead ra(fd_, size);
  const uint64_t starts[] = {5 * Window + 1024, 512, 11 * Window,
                             3 * Window - 512, 0};
  for (uint64_t start : starts)
    for (uint64_t at = start; at < start + 8 * 512 && at < size; at += 512)
      EXPECT_TRUE(ReadMatches(ra, at, 512)) << start << " " << at;
  // One byte, and a whole window.
  EXPECT_TRUE(ReadMatches(ra, 7 * Window + 3, 1));
  EXPECT_TRUE(ReadMatches(ra, 2 * Window, Window));
}

TEST_F(ReadAheadFile, RangesItCannotServeAreLeftToTheCaller) {
  const size_t size = 4 * Window;
  Make(size);
  ReadAhead ra(fd_, size);
  uint8_t b[1024];
  EXPECT_FALSE(ra.Read(Window - 512, b, 1024));  // across two windows
  EXPECT_FALSE(ra.Read(size, b, 512));           // past the end
  EXPECT_FALSE(ra.Read(size - 256, b, 512));
  EXPECT_TRUE(ReadMatches(ra, size - 512, 512));
}

TEST_F(ReadAheadFile, InvalidateShowsBytesWrittenSince) {
  const size_t size = 6 * Window;
  Make(size);
  ReadAhead ra(fd_, size);
  ASSERT_TRUE(ReadMatches(ra, 0, 512));
  ASSERT_TRUE(ReadMatches(ra, 512, 512));
  // Bytes in the window held and in one queued ahead change on disk.
  for (uint64_t at : {uint64_t(1024), uint64_t(Window + 512)}) {
    for (size_t i = 0; i < 512; ++i) bytes_[at + i] = uint8_t(~bytes_[at + i]);
    ASSERT_EQ(pwrite(fd_, bytes_.data() + at, 512, off_t(at)), 512);
  }
  ra.Invalidate();
  for (uint64_t at = 1024; at < 2 * Window; at += 512)
    ASSERT_TRUE(ReadMatches(ra, at, 512)) << at;
}

// A medium that shrinks under the reader: what is left reads as before,
// what is gone is left to the caller, whose own read then fails.
TEST_F(ReadAheadFile, ShrunkMediumLeavesTheMissingBytesToTheCaller) {
  const size_t size = 8 * Window;
  Make(size);
  ReadAhead ra(fd_, size);
  ASSERT_TRUE(ReadMatches(ra, 0, 512));
  ra.Invalidate();  // the windows read ahead predate the truncation
  ASSERT_EQ(ftruncate(fd_, off_t(3 * Window + 1024)), 0);
  uint8_t b[512];
  for (uint64_t at = 0; at < size; at += 512) {
    if (at + 512 <= 3 * Window + 1024)
      ASSERT_TRUE(ReadMatches(ra, at, 512)) << at;
    else
      ASSERT_FALSE(ra.Read(at, b, 512)) << at;
  }
}

// The child of a fork has no filler thread of its parent's; its reads
// start one of its own.
TEST_F(ReadAheadFile, ChildAfterForkReadsOn) {
  const size_t size = 10 * Window;
  Make(size);
  ReadAhead ra(fd_, size);
  for (uint64_t at = 0; at < Window + 4096; at += 512)
    ASSERT_TRUE(ReadMatches(ra, at, 512));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<uint8_t> got(512);
    for (uint64_t at = Window + 4096; at < size; at += 512)
      if (!ra.Read(at, got.data(), 512) ||
          !std::equal(got.begin(), got.end(), bytes_.begin() + at))
        _exit(1);
    ra.Stop();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(ReadMatches(ra, 9 * Window, 512));
}

}  // namespace
