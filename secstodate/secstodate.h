// This file names the program secstodate as the library runs it, for main,
// the tests and the fuzzing target.
#pragma once

#include "command/program.h"

namespace epochconv {
extern const Program secstodate;
}
