// Write-behind chunks over a file: after a drain the file holds every write
// in the order it was made; failures are summed up; a signal's write-out
// leaves nothing behind.
#include "store/write_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using store::WriteBehind;

constexpr size_t Chunk = WriteBehind::ChunkBytes;

struct Piece {
  uint64_t offset;
  size_t count;
};

class WriteBehindFile : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vpc_write_behind_XXXXXX";
    fd_ = mkstemp(name);
    ASSERT_GE(fd_, 0);
    path_ = name;
  }
  void TearDown() override {
    close(fd_);
    unlink(path_.c_str());
  }
  // Writes each piece through wb (when given) with bytes no earlier piece
  // had, and keeps the same in model_.
  void WritePieces(WriteBehind *wb, const std::vector<Piece> &pieces) {
    for (const Piece &p : pieces) {
      if (model_.size() < p.offset + p.count) model_.resize(p.offset + p.count);
      std::vector<uint8_t> data(p.count);
      for (uint8_t &b : data) b = uint8_t(++stamp_ * 7 + 1);
      std::copy(data.begin(), data.end(), model_.begin() + p.offset);
      if (wb) wb->Write(p.offset, data.data(), data.size());
    }
  }
  std::vector<uint8_t> FileBytes() {
    std::vector<uint8_t> bytes(size_t(lseek(fd_, 0, SEEK_END)));
    EXPECT_EQ(pread(fd_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    return bytes;
  }
  int fd_ = -1;
  std::string path_;
  std::vector<uint8_t> model_;
  uint32_t stamp_ = 0;
};

std::vector<Piece> Sectors(uint64_t from, size_t count) {
  std::vector<Piece> pieces;
  for (size_t i = 0; i < count; ++i) pieces.push_back({from + i * 512, 512});
  return pieces;
}

TEST_F(WriteBehindFile, DrainedFileHoldsTheWritesInOrder) {
  struct Case {
    const char *what;
    std::vector<Piece> pieces;
  };
  std::vector<Piece> rewrites = Sectors(0, 3 * Chunk / 512);
  for (const Piece &p : Sectors(Chunk - 1024, 4)) rewrites.push_back(p);
  const std::vector<Case> cases = {
      {"sectors over many chunks", Sectors(0, 20 * Chunk / 512 + 3)},
      {"backwards", {{4096, 512}, {3584, 512}, {0, 512}, {512, 3072}}},
      {"scattered", {{9 * Chunk, 512}, {512, 512}, {5 * Chunk + 100, 7}}},
      {"one sector again and again", {{512, 512}, {512, 512}, {512, 512}}},
      {"rewrites of chunks already handed over", rewrites},
      {"one write of several chunks", {{100, 3 * Chunk + 5}, {50, 100}}},
      {"inside the chunk being filled", {{0, 2048}, {1000, 48}, {2048, 512}}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(ftruncate(fd_, 0), 0);
    model_.clear();
    {
      WriteBehind wb(fd_);
      WritePieces(&wb, c.pieces);
      EXPECT_TRUE(wb.Pending()) << c.what;
      EXPECT_TRUE(wb.Drain().empty()) << c.what;
      EXPECT_FALSE(wb.Pending()) << c.what;
      EXPECT_EQ(FileBytes(), model_) << c.what;
      // Writes after a drain go on.
      WritePieces(&wb, {{0, 512}});
    }
    EXPECT_EQ(FileBytes(), model_) << c.what << ", after the destructor";
  }
}

// /dev/full refuses every write with ENOSPC: all of it is reported, once.
TEST_F(WriteBehindFile, FailedWritesAreSummedUpByTheNextDrain) {
  const int full = open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  {
    WriteBehind wb(full);
    WritePieces(&wb, Sectors(3 * Chunk, Chunk / 512 * 2));
    WritePieces(&wb, {{1024, 512}});
    uint64_t bytes = 0, first = UINT64_MAX;
    for (const store::WriteFailure &f : wb.Drain()) {
      bytes += f.bytes;
      first = std::min(first, f.offset);
      EXPECT_EQ(f.error, ENOSPC);
    }
    EXPECT_EQ(bytes, 2 * Chunk + 512);
    EXPECT_EQ(first, 1024u);
    EXPECT_TRUE(wb.Drain().empty());
  }
  close(full);
}

// A child that writes, runs the signal write-out and dies at once has
// nothing of its writes left outside the file.
TEST_F(WriteBehindFile, SignalWriteOutLeavesNothingBehind) {
  const std::vector<Piece> pieces = Sectors(0, 5 * Chunk / 512 + 9);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WriteBehind *wb = new WriteBehind(fd_);  // never destroyed: no drain
    WritePieces(wb, pieces);
    wb->WriteOutFromSignal();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The same bytes the child wrote, made here the same way.
  model_.clear();
  stamp_ = 0;
  WritePieces(nullptr, pieces);
  EXPECT_EQ(FileBytes(), model_);
}

// The child of a fork writes through a write-behind its parent had used:
// with more chunks than one, and with a few sectors that only continue
// what the parent held at the fork.
TEST_F(WriteBehindFile, ChildAfterForkWritesOn) {
  for (const size_t sectors : {size_t(3 * Chunk / 512), size_t(4)}) {
    ASSERT_EQ(ftruncate(fd_, 0), 0);
    model_.clear();
    WriteBehind wb(fd_);
    WritePieces(&wb, Sectors(0, 8));
    ASSERT_TRUE(wb.Drain().empty());
    WritePieces(&wb, Sectors(8 * 512, 4));  // held at the fork
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      WritePieces(&wb, Sectors(12 * 512, sectors));
      _exit(!wb.Drain().empty() || FileBytes() != model_ ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << sectors;
  }
}

}  // namespace
