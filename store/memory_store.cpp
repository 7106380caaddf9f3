// A store in memory: the bytes of a test's drive, or of a drive made
// without a file.
#include <cstring>

#include "store/backing_store.h"
#include "store/store_common.h"

namespace store {

namespace {

class MemoryStore : public BackingStore {
 public:
  explicit MemoryStore(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  uint64_t Size() const override { return bytes_.size(); }
  bool ReadOnly() const override { return false; }
  const std::string &Path() const override {
    static const std::string none;
    return none;
  }
  StoreError Read(uint64_t offset, void *dst, size_t count) override {
    if (!InRange(offset, count, bytes_.size()))
      return RangeError(offset, count, bytes_.size());
    if (count) std::memcpy(dst, bytes_.data() + offset, count);
    return {};
  }
  StoreError Write(uint64_t offset, const void *src, size_t count) override {
    if (!InRange(offset, count, bytes_.size()))
      return RangeError(offset, count, bytes_.size());
    if (count) std::memcpy(bytes_.data() + offset, src, count);
    writeAsked_ = writeAsked_ || count;
    return {};
  }
  void Push() override {}
  StoreError Flush() override { return {}; }
  void FlushFromSignal() override {}
  LostSectors Lost() const override { return {}; }
  uint8_t *Data() override { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::shared_ptr<BackingStore> MakeMemoryStore(uint64_t size) {
  return std::make_shared<MemoryStore>(std::vector<uint8_t>(size));
}

std::shared_ptr<BackingStore> MakeMemoryStore(std::vector<uint8_t> bytes) {
  return std::make_shared<MemoryStore>(std::move(bytes));
}

}  // namespace store
