// The file-size limit.
#include "store/store_common.h"

#include <sys/resource.h>

namespace store {

uint64_t FileSizeLimit() {
  rlimit limit{};
  // A failed query counts as no limit: both give UINT64_MAX, which no 64-bit size exceeds.
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return UINT64_MAX;
  return uint64_t(limit.rlim_cur);
}

}  // namespace store
