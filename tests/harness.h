// Runs a program as a user would, a child process with a pinned
// environment, and checks what both programs promise alike.
#pragma once

#include <ostream>
#include <string>
#include <vector>

using Args = std::vector<std::string>;

enum class Stdout { Pipe, Full, Closed };

struct Result {
	int status;  // exit status, or 128 + signal number
	std::string out;
	std::string err;
};

// Shows an argument in a test's name with no raw control bytes.
std::string shown(const std::string &arg);

// The child sees only TZ=tz and LC_ALL=C.
Result run(const char *prog, const Args &args, const std::string &tz,
	   Stdout mode = Stdout::Pipe);

// A run that must print nothing on stdout, err on stderr, and exit status.
struct Refusal {
	Args args;
	int status;
	std::string err;
};
void PrintTo(const Refusal &c, std::ostream *os);
void expect_refusal(const char *prog, const Refusal &c);

// Each run in runs, with stdout full or closed, must fail with a message.
void expect_write_errors(const char *prog, const std::string &name,
			 const std::vector<Args> &runs);

// --help starts with the usage line; --version prints the project version.
void expect_help(const char *prog, const std::string &usage,
		 const std::string &other);
void expect_version(const char *prog, const std::string &name);
