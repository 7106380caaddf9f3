// Now host/common/drive_argument.h; this path stays for host/on_pc/ and
// tests/pc/ until they include it from there.
#pragma once

#include "host/common/drive_argument.h"
