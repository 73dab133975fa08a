// This file reads the command line both programs share, --help,
// --version, -- and -, and runs a single conversion of the operands, or a
// stream of them.
#pragma once

#include "command/program.h"

namespace epochconv {

// main's work; returns the exit status.
int run_command(const Program &program, int argc, char *const argv[]);

}  // namespace epochconv
