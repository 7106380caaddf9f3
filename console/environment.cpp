#include "console/environment.h"

namespace console {

bool RunningUnderNT = false;

}  // namespace console
