// This file names the program datetosecs as the library runs it, for main,
// the tests and the fuzzing target.
#pragma once

#include "command/program.h"

namespace epochconv {
extern const Program datetosecs;
}
