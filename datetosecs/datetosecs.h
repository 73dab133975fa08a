// The program datetosecs as the library runs it, named by main, the tests
// and the fuzzing target.
#pragma once

#include "program.h"

namespace epochconv {
extern const Program datetosecs;
}
