// Backing stores: memory, and image files mapped into memory.
#include "store/backing_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace store {

// How a failing check shows an error.
std::ostream &operator<<(std::ostream &out, const StoreError &e) {
  return out << "{what " << int(e.what) << ", errno " << e.errorNumber
             << ", offset " << e.offset << ", count " << e.count << ", size "
             << e.size << "}";
}

}  // namespace store

namespace {

const store::StoreError Ok;  // success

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
  store::OpenedStore s = store::OpenImage(path_, false, size);
  ASSERT_EQ(s.error, Ok);
  EXPECT_EQ(s.store->Size(), size);
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_LT(uint64_t(st.st_blocks) * 512, size / 2);  // sparse
  const uint8_t data[4] = {1, 2, 3, 4};
  ASSERT_EQ(s.store->Write(size - 4, data, 4), Ok);
  ASSERT_EQ(s.store->Flush(), Ok);
  const std::vector<uint8_t> bytes = FileBytes();
  ASSERT_EQ(bytes.size(), size);
  EXPECT_EQ(bytes[size - 1], 4);
  EXPECT_EQ(bytes[0], 0);
}

TEST_F(ImageFile, ReadOnlyImageRefusesWritesAndRangesAreChecked) {
  { std::ofstream(path_, std::ios::binary) << std::string(1024, 'x'); }
  store::OpenedStore s = store::OpenImage(path_, true);
  ASSERT_EQ(s.error, Ok);
  EXPECT_TRUE(s.store->ReadOnly());
  uint8_t b[4];
  EXPECT_EQ(s.store->Read(1020, b, 4), Ok);
  EXPECT_EQ(b[3], 'x');
  EXPECT_EQ(s.store->Read(1021, b, 4),
            (store::StoreError{.what = store::StoreError::OutOfRange,
                               .offset = 1021,
                               .count = 4,
                               .size = 1024}));
  EXPECT_EQ(s.store->Write(0, b, 1).what, store::StoreError::ReadOnly);
}

TEST_F(ImageFile, MissingImageWithoutASizeAndEmptyImageAreErrors) {
  const store::OpenedStore missing = store::OpenImage(path_, false);
  EXPECT_EQ(missing.store, nullptr);
  EXPECT_EQ(missing.error,
            (store::StoreError{.what = store::StoreError::OpenFailed,
                               .errorNumber = ENOENT}));
  { std::ofstream(path_, std::ios::binary); }
  EXPECT_EQ(store::OpenImage(path_, false).error.what,
            store::StoreError::Empty);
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
  store::OpenedStore s = store::OpenImage(path_, false, size);
  ASSERT_EQ(s.error, Ok);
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
    ASSERT_EQ(s.store->Write(step.offset, data.data(), data.size()), Ok);
    std::copy(data.begin(), data.end(), model.begin() + step.offset);
    // A read across the latest write and what lies either side.
    const uint64_t from = step.offset > Sector ? step.offset - Sector : 0;
    const size_t span =
        size_t(std::min<uint64_t>(step.count + 2 * Sector, size - from));
    std::vector<uint8_t> back(span);
    ASSERT_EQ(s.store->Read(from, back.data(), span), Ok);
    ASSERT_TRUE(std::equal(back.begin(), back.end(), model.begin() + from))
        << "after the write at " << step.offset;
  }
  ASSERT_EQ(s.store->Flush(), Ok);
  EXPECT_TRUE(FileBytes() == model);

  const uint8_t last[3] = {0xA1, 0xA2, 0xA3};
  ASSERT_EQ(s.store->Write(100, last, 3), Ok);
  std::copy(last, last + 3, model.begin() + 100);
  s.store->FlushFromSignal();
  EXPECT_TRUE(FileBytes() == model);
}

// A write the kernel refuses on its way out of the buffer (here beyond a
// file size limit set once its room was reserved) is reported by the next
// Flush, once; its sectors stay lost until a write of them gets through. The
// write that made the buffer go out is not blamed for it.
TEST_F(ImageFile, FailedBufferedWriteIsKeptAsLost) {
  constexpr uint64_t size = 1u << 20;
  store::OpenedStore s = store::OpenImage(path_, false, size);
  ASSERT_EQ(s.error, Ok);
  // The room is reserved before the limit comes: the writes below are taken
  // and fail only on their way out.
  const std::vector<uint8_t> before(512, 0x44);
  ASSERT_EQ(s.store->Write(4096, before.data(), 512), Ok);
  s.store->Push();
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<uint8_t> data(1024, 0x55);
  EXPECT_EQ(s.store->Write(8192, data.data(), data.size()), Ok);  // held
  const store::StoreError first = s.store->Write(0, data.data(), 512);
  const store::StoreError later = s.store->Write(2048, data.data(), 512);
  const store::StoreError flushed = s.store->Flush();
  const store::LostSectors lost = s.store->Lost();
  const store::StoreError again = s.store->Flush();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);
  EXPECT_EQ(first, Ok);
  EXPECT_EQ(later, Ok);
  // Lost, not a failure of the flush; the cause is the first failed write.
  EXPECT_EQ(flushed, Ok);
  EXPECT_EQ(again, Ok);
  EXPECT_EQ(lost.cause,
            (store::StoreError{.what = store::StoreError::WriteFailed,
                               .errorNumber = EFBIG,
                               .offset = 8192,
                               .count = 1024}));
  EXPECT_EQ(lost.count, 2u);
  EXPECT_EQ(lost.first, 16u);
  std::vector<uint8_t> bytes = FileBytes();
  EXPECT_EQ(bytes[0], 0x55);
  EXPECT_EQ(bytes[2048], 0x55);
  EXPECT_EQ(bytes[8192], 0);
  EXPECT_EQ(bytes[4096], 0x44);
  EXPECT_EQ(lost.changed, Ok);  // the store's own failure
  // Written again without the limit: nothing is lost any more.
  ASSERT_EQ(s.store->Write(8192, data.data(), data.size()), Ok);
  ASSERT_EQ(s.store->Flush(), Ok);
  EXPECT_EQ(s.store->Lost().count, 0u);
  EXPECT_EQ(FileBytes()[8192], 0x55);
}

// Sector s of a test pattern: its number, then bytes that are never zero.
std::vector<uint8_t> PatternSector(uint64_t s) {
  std::vector<uint8_t> bytes(512);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = i < 8 ? uint8_t(s >> (8 * i)) : uint8_t(1 + (s + i) % 255);
  bytes[0] |= 0x80;
  return bytes;
}

uint64_t AllocatedBytes(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_blocks) * 512 : ~0ull;
}

// A full filesystem: a small tmpfs mounted for the test.
class FullDisk : public testing::TestWithParam<bool> {  // param: new image
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    char name[] = "/tmp/vpc_full_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    if (mount("tmpfs", name, "tmpfs", 0, "size=1m") != 0) {
      rmdir(name);
      dir_.clear();
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    path_ = dir_ + "/disk.img";
  }
  void TearDown() override {
    if (dir_.empty()) return;
    umount(dir_.c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_, path_;
};

// Every sector from the first without room fails, both times it is tried;
// none before it is lost; the store sums up what did not get through.
TEST_P(FullDisk, FailsEverySectorFromTheFirstWithoutRoom) {
  constexpr uint64_t sectors = 8192;  // 4 MiB on a 1 MiB filesystem
  if (!GetParam()) {
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, sectors * 512), 0);
    close(fd);
  }
  store::OpenedStore s =
      store::OpenImage(path_, false, GetParam() ? sectors * 512 : 0);
  ASSERT_EQ(s.error, Ok);
  EXPECT_EQ(s.created, GetParam());
  uint64_t firstFailed = sectors;
  for (uint64_t i = 0; i < sectors; ++i) {
    const std::vector<uint8_t> data = PatternSector(i);
    const store::StoreError error = s.store->Write(i * 512, data.data(), 512);
    if (error) {
      const store::StoreError noRoom{.what = store::StoreError::NoRoom,
                                     .errorNumber = ENOSPC,
                                     .offset = i * 512,
                                     .count = 512};
      EXPECT_EQ(error, noRoom);
      EXPECT_EQ(s.store->Write(i * 512, data.data(), 512), noRoom)
          << "the second attempt at sector " << i;
      if (firstFailed == sectors) firstFailed = i;
    } else {
      ASSERT_EQ(firstFailed, sectors) << "sector " << i << " after a failure";
    }
  }
  ASSERT_GT(firstFailed, 0u);
  ASSERT_LT(firstFailed, sectors);
  // Each failure went back to its write: the flush has none left to report.
  EXPECT_EQ(s.store->Flush(), Ok);
  const store::LostSectors lost = s.store->Lost();
  EXPECT_EQ(lost.count, sectors - firstFailed);
  EXPECT_EQ(lost.first, firstFailed);
  for (uint64_t i = 0; i < firstFailed; ++i) {
    std::vector<uint8_t> back(512);
    ASSERT_EQ(s.store->Read(i * 512, back.data(), 512), Ok);
    ASSERT_TRUE(back == PatternSector(i)) << "sector " << i;
  }
  s.store.reset();
  std::ifstream in(path_, std::ios::binary);
  std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(file.size(), sectors * 512);
  for (uint64_t i = 0; i < firstFailed; ++i)
    ASSERT_TRUE(std::equal(file.begin() + i * 512, file.begin() + i * 512 + 512,
                           PatternSector(i).begin()))
        << "sector " << i << " in the file";
}

INSTANTIATE_TEST_SUITE_P(NewAndExisting, FullDisk, testing::Bool());

// A file cut short by another program: reads and writes past its new end
// fail (no SIGBUS), the file is not grown back, what lies before works.
TEST_F(ImageFile, FileCutShortFailsTransfersPastItsNewEnd) {
  constexpr uint64_t size = 2u << 20, cut = 512u << 10;
  {
    std::ofstream out(path_, std::ios::binary);
    for (uint64_t i = 0; i < size / 512; ++i) {
      const std::vector<uint8_t> d = PatternSector(i);
      out.write(reinterpret_cast<const char *>(d.data()), 512);
    }
  }
  store::OpenedStore s = store::OpenImage(path_, false);
  ASSERT_EQ(s.error, Ok);
  std::vector<uint8_t> b(512);
  ASSERT_EQ(s.store->Read(0, b.data(), 512), Ok);
  ASSERT_EQ(truncate(path_.c_str(), cut), 0);
  const uint64_t past = 3 * cut;
  EXPECT_EQ(s.store->Read(past, b.data(), 512),
            (store::StoreError{.what = store::StoreError::MediumEnded,
                               .offset = past}));
  EXPECT_EQ(s.store->Write(past, b.data(), 512),
            (store::StoreError{.what = store::StoreError::CutShort,
                               .offset = past,
                               .count = 512,
                               .size = cut}));
  ASSERT_EQ(s.store->Read(cut - 512, b.data(), 512), Ok);
  EXPECT_TRUE(b == PatternSector(cut / 512 - 1));
  EXPECT_EQ(s.store->Write(cut - 512, PatternSector(7).data(), 512), Ok);
  s.store->Flush();
  EXPECT_EQ(s.store->Lost().count, 1u);
  EXPECT_EQ(s.store->Lost().first, past / 512);
  s.store.reset();
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(uint64_t(st.st_size), cut);
}

// Another program changes the file after the store wrote it: what it took
// away is lost when the store is flushed, and named as its doing; what it
// could not take (zeros where it made a hole) is not.
struct ChangeCase {
  const char *label;
  bool created;                     // a new image, else an existing one
  uint64_t zerosFrom, zerosTo;      // written as zeros, the rest of 1 MiB data
  uint64_t cutTo;                   // the file's new length, or 0
  uint64_t holeFrom, holeTo;        // punched, or both 0
  uint64_t lostFirst, lostCount;    // sectors
  store::StoreError::What changed;  // what the store saw done, or None
};

class ChangedBehindTheStore : public ImageFile,
                              public testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedBehindTheStore, WhatWasTakenIsLost) {
  const ChangeCase &c = GetParam();
  constexpr uint64_t size = 1u << 20;
  if (!c.created) {
    std::ofstream(path_, std::ios::binary) << std::string(size, 'x');
  }
  store::OpenedStore s = store::OpenImage(path_, false, c.created ? size : 0);
  ASSERT_EQ(s.error, Ok);
  for (uint64_t at = 0; at < size; at += 512) {
    const bool zeros = at >= c.zerosFrom && at < c.zerosTo;
    const std::vector<uint8_t> d =
        zeros ? std::vector<uint8_t>(512) : PatternSector(at / 512);
    ASSERT_EQ(s.store->Write(at, d.data(), 512), Ok);
  }
  s.store->Push();
  if (c.cutTo) {
    ASSERT_EQ(truncate(path_.c_str(), off_t(c.cutTo)), 0);
    ASSERT_EQ(truncate(path_.c_str(), off_t(size)), 0);  // grown again
  }
  if (c.holeTo) {
    const int fd = open(path_.c_str(), O_RDWR);
    ASSERT_EQ(fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                        off_t(c.holeFrom), off_t(c.holeTo - c.holeFrom)),
              0);
    close(fd);
  }
  EXPECT_EQ(s.store->Flush(), Ok);
  const store::LostSectors lost = s.store->Lost();
  EXPECT_EQ(lost.count, c.lostCount);
  if (c.lostCount) {
    EXPECT_EQ(lost.first, c.lostFirst);
    ASSERT_EQ(lost.runs.size(), 1u);
    EXPECT_EQ(lost.runs[0].first, c.lostFirst);
    EXPECT_EQ(lost.runs[0].count, c.lostCount);
  }
  EXPECT_EQ(lost.changed, store::StoreError{.what = c.changed});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedBehindTheStore,
    testing::Values(
        ChangeCase{"CutShortAndGrownAgain", false, 0, 0, 256u << 10, 0, 0, 512,
                   1536, store::StoreError::HolesMade},
        ChangeCase{"HolePunched", false, 0, 0, 0, 128u << 10, 384u << 10, 256,
                   512, store::StoreError::HolesMade},
        ChangeCase{"HoleInANewImage", true, 0, 0, 0, 128u << 10, 132u << 10,
                   256, 8, store::StoreError::HolesMade},
        // Zeros read back from a hole as written: nothing is lost.
        ChangeCase{"HoleWhereZerosWereWritten", false, 128u << 10, 384u << 10,
                   0, 128u << 10, 384u << 10, 0, 0, store::StoreError::None},
        ChangeCase{"NewImageWithItsOwnHoles", true, 64u << 10, 1u << 20, 0, 0,
                   0, 0, 0, store::StoreError::None}),
    [](const auto &info) { return std::string(info.param.label); });

// Cut short and left so: every sector written past its new end is lost.
TEST_F(ImageFile, FileLeftCutShortLosesWhatItHeldPastItsEnd) {
  constexpr uint64_t size = 1u << 20, cut = 300u * 512;
  { std::ofstream(path_, std::ios::binary) << std::string(size, 'x'); }
  store::OpenedStore s = store::OpenImage(path_, false);
  ASSERT_EQ(s.error, Ok);
  const std::vector<uint8_t> zeros(512);
  for (uint64_t at = 0; at < size; at += 512)
    ASSERT_EQ(s.store->Write(at, zeros.data(), 512), Ok);
  s.store->Push();
  ASSERT_EQ(truncate(path_.c_str(), off_t(cut)), 0);
  EXPECT_EQ(s.store->Flush(), Ok);
  const store::LostSectors lost = s.store->Lost();
  EXPECT_EQ(lost.first, cut / 512);
  EXPECT_EQ(lost.count, (size - cut) / 512);
  EXPECT_EQ(lost.changed,
            (store::StoreError{.what = store::StoreError::CutByAnother,
                               .size = cut}));
}

// A failed write into the part-sector at the end of a file is lost like
// any other.
TEST_F(ImageFile, FailedWriteOfTheLastPartSectorIsLost) {
  constexpr uint64_t size = 64 * 512 + 100;
  { std::ofstream(path_, std::ios::binary) << std::string(size, 'x'); }
  store::OpenedStore s = store::OpenImage(path_, false);
  ASSERT_EQ(s.error, Ok);
  ASSERT_EQ(truncate(path_.c_str(), 0), 0);
  const std::string bytes(100, 'y');
  EXPECT_EQ(s.store->Write(64 * 512, bytes.data(), bytes.size()),
            (store::StoreError{.what = store::StoreError::CutShort,
                               .offset = 64 * 512,
                               .count = 100,
                               .size = 0}));
  EXPECT_EQ(s.store->Lost().count, 1u);
  EXPECT_EQ(s.store->Lost().first, 64u);
}

// Zeros over the holes of a new image leave them; zeros over what this run
// wrote, or over an existing image, are written.
struct SparseCase {
  const char *name;
  bool created;
  bool dataFirst;         // sector 0..7 written with data before the zeros
  uint64_t maxAllocated;  // after the zeros over the first 2 MiB
  uint64_t minAllocated;
};

class SparseImage : public ImageFile,
                    public testing::WithParamInterface<SparseCase> {};

TEST_P(SparseImage, ZerosOverHolesOfANewImageLeaveThem) {
  constexpr uint64_t size = 4u << 20, zeros = 2u << 20;
  const SparseCase &c = GetParam();
  if (!c.created) {
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
  }
  store::OpenedStore s = store::OpenImage(path_, false, c.created ? size : 0);
  ASSERT_EQ(s.error, Ok);
  if (c.dataFirst) {
    for (uint64_t i = 0; i < 8; ++i)
      ASSERT_EQ(s.store->Write(i * 512, PatternSector(i).data(), 512), Ok);
    s.store->Push();
  }
  const std::vector<uint8_t> zero(512, 0);
  for (uint64_t at = 0; at < zeros; at += 512)
    ASSERT_EQ(s.store->Write(at, zero.data(), 512), Ok);
  // A sector of data after the zeros, in the same buffer.
  ASSERT_EQ(s.store->Write(zeros, PatternSector(9).data(), 512), Ok);
  ASSERT_EQ(s.store->Flush(), Ok);
  const uint64_t allocated = AllocatedBytes(path_);
  EXPECT_LE(allocated, c.maxAllocated);
  EXPECT_GE(allocated, c.minAllocated);
  s.store.reset();
  const std::vector<uint8_t> bytes = FileBytes();
  ASSERT_EQ(bytes.size(), size);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + zeros,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(bytes.begin() + zeros, bytes.begin() + zeros + 512,
                         PatternSector(9).begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SparseImage,
    testing::Values(SparseCase{"NewImage", true, false, 64u << 10, 0},
                    SparseCase{"NewImageOverItsOwnData", true, true, 64u << 10,
                               0},
                    SparseCase{"ExistingImage", false, false, ~0ull, 2u << 20}),
    [](const auto &info) { return std::string(info.param.name); });

// A writable image is locked exclusively, a read-only one shared.
struct LockCase {
  const char *name;
  bool firstReadOnly, secondReadOnly, refused;
};

class ImageLock : public ImageFile,
                  public testing::WithParamInterface<LockCase> {};

TEST_P(ImageLock, ASecondOpenIsRefusedWhileOneWrites) {
  { std::ofstream(path_, std::ios::binary) << std::string(4096, 'x'); }
  const LockCase &c = GetParam();
  store::OpenedStore first = store::OpenImage(path_, c.firstReadOnly);
  ASSERT_EQ(first.error, Ok);
  store::OpenedStore second = store::OpenImage(path_, c.secondReadOnly);
  EXPECT_EQ(second.store == nullptr, c.refused) << second.error;
  EXPECT_EQ(second.error.what,
            c.refused ? store::StoreError::Locked : store::StoreError::None);
  first.store.reset();
  second.store.reset();
  EXPECT_EQ(store::OpenImage(path_, false).error, Ok);  // released on close
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageLock,
    testing::Values(LockCase{"WriterThenWriter", false, false, true},
                    LockCase{"WriterThenReader", false, true, true},
                    LockCase{"ReaderThenWriter", true, false, true},
                    LockCase{"ReaderThenReader", true, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Pages of the image held in the page cache, by mincore over a mapping
// that is never touched.
uint64_t CachedBytes(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return ~0ull;
  const size_t size = size_t(st.st_size), page = size_t(sysconf(_SC_PAGESIZE));
  void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return ~0ull;
  std::vector<unsigned char> resident((size + page - 1) / page);
  const int result = mincore(map, size, resident.data());
  munmap(map, size);
  if (result != 0) return ~0ull;
  return uint64_t(std::count_if(resident.begin(), resident.end(),
                                [](unsigned char r) { return r & 1; })) *
         page;
}

// A long pass must not fill memory with the target: what was synced is
// dropped from the page cache, and only the writes since the last sync
// (every 64 MiB) may stay there.
TEST_F(ImageFile, LongWriteKeepsOnlyItsLastStretchInThePageCache) {
  struct statfs fs;
  ASSERT_EQ(statfs(dir_.c_str(), &fs), 0);
  if (fs.f_type == TMPFS_MAGIC) GTEST_SKIP() << "tmpfs keeps files in memory";
  constexpr uint64_t size = 160u << 20, step = 1u << 16;
  store::OpenedStore s = store::OpenImage(path_, false, size);
  ASSERT_EQ(s.error, Ok);
  std::vector<uint8_t> data(step);
  for (uint64_t at = 0; at < size; at += step) {
    std::fill(data.begin(), data.end(), uint8_t(at / step | 1));
    ASSERT_EQ(s.store->Write(at, data.data(), step), Ok);
  }
  ASSERT_EQ(s.store->Flush(), Ok);
  EXPECT_LE(CachedBytes(path_), 64u << 20);
  uint8_t b = 0;
  ASSERT_EQ(s.store->Read(size - 1, &b, 1), Ok);
  EXPECT_EQ(b, uint8_t((size - 1) / step | 1));
  ASSERT_EQ(s.store->Read(0, &b, 1), Ok);  // from the medium
  EXPECT_EQ(b, 1);
}

TEST_F(ImageFile, NoImageIsCreatedThroughADanglingLink) {
  const std::string link = dir_ + "/link.img";
  ASSERT_EQ(symlink(path_.c_str(), link.c_str()), 0);
  const store::OpenedStore s = store::OpenImage(link, false, 1u << 20);
  EXPECT_EQ(s.store, nullptr);
  EXPECT_FALSE(s.created);
  struct stat st;
  EXPECT_NE(stat(path_.c_str(), &st), 0) << "created through the link";
  unlink(link.c_str());
}

TEST(MemoryStore, HoldsItsBytesAndChecksRanges) {
  auto s = store::MakeMemoryStore(std::vector<uint8_t>{9, 8, 7});
  uint8_t b[3];
  EXPECT_EQ(s->Read(0, b, 3), Ok);
  EXPECT_EQ(b[2], 7);
  EXPECT_EQ(s->Write(2, b, 2),
            (store::StoreError{.what = store::StoreError::OutOfRange,
                               .offset = 2,
                               .count = 2,
                               .size = 3}));
  EXPECT_EQ(s->Read(UINT64_MAX, b, 2).what, store::StoreError::OutOfRange);
}

}  // namespace
