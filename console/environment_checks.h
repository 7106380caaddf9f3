// The environment checks and their flags stand in console/environment.h.
#pragma once

#include "console/environment.h"
