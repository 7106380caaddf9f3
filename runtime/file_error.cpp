// The pending error of the runtime's file operations.
#include "runtime/runtime.h"

namespace runtime {

uint16_t PendingFileError;

uint16_t IoResult() {
  const uint16_t error = PendingFileError;
  PendingFileError = 0;
  return error;
}

}  // namespace runtime
