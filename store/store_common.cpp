// The store's range messages and the file-size limit.
#include "store/store_common.h"

#include <sys/resource.h>

#include <string>

namespace store {

StoreError RangeError(uint64_t offset, size_t count, uint64_t size) {
  return "access of " + std::to_string(count) + " bytes at offset " +
         std::to_string(offset) + " lies outside the store of " +
         std::to_string(size) + " bytes";
}

uint64_t FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return UINT64_MAX;
  return uint64_t(limit.rlim_cur);
}

}  // namespace store
