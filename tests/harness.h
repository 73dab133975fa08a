// Runs a program as a user would, a child process with a pinned
// environment, and checks what both programs promise alike.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using Args = std::vector<std::string>;

enum class Stdout { Pipe, Full, Closed, HungUpTerminal };

struct RunResult {
	int status;  // exit status, or 128 + signal number
	std::string out;
	std::string err;
	long maxrss_kib;  // the child's peak resident memory
};

// How a child runs: its arguments, TZ (unset if null), further
// environment, what it reads and where its output goes.
struct Spawn {
	Args args;
	const char *tz = "UTC0";
	std::vector<std::string> env;
	std::string input;        // written to a pipe on its standard input
	const char *stdin_path = nullptr;  // or this file, opened for reading
	Stdout out = Stdout::Pipe;
	// Repeats input this many times, so that a large input needs no
	// copy, and sends input_after last.
	size_t input_repeat = 1;
	std::string input_after;
	// Pipes the child finds non-blocking, as some runtimes leave them;
	// and a pause before input_after is sent and output is first read.
	bool nonblocking = false;
	int pause_ms = 0;
	// A child that runs longer is killed, and its status is 128 + 9.
	int time_limit_ms = 60000;
};

// Shows an argument in a test's name with no raw control bytes.
std::string shown(const std::string &arg);

RunResult run(const char *prog, const Spawn &how);

// The child sees only TZ=tz and LC_ALL=C.
RunResult run(const char *prog, const Args &args, const std::string &tz,
	   Stdout mode = Stdout::Pipe);

// A run that must print nothing on stdout, err on stderr, and exit status.
struct RefusedRun {
	Args args;
	int status;
	std::string err;
};
void PrintTo(const RefusedRun &c, std::ostream *os);
void expect_refusal(const char *prog, const RefusedRun &c);

// Each run in runs, with stdout full, closed or a terminal that hung up,
// must fail with a message.
void expect_write_errors(const char *prog, const std::string &name,
			 const std::vector<Args> &runs);

// --help starts with the usage line and shows the output line's form;
// --version prints the project version and the licence; --versions is no
// option.
void expect_help(const char *prog, const std::string &usage, const std::string &other, const std::string &line);
void expect_version(const char *prog, const std::string &name);

// Puts the folder `etc` in place of /etc for this process alone, in a mount
// namespace of its own that the rest of the machine never sees: empty
// where it did, else why it could not, as a skip says it.
std::string enter_private_etc(const std::string &etc);

// Runs `work` in a child process whose /etc is `etc`, given a descriptor
// on which to send what it has to say: its exit status and what it sent,
// or why no such child could be made.
struct InPrivateEtc {
	int status;
	std::string why_not;
	std::string sent;
};
InPrivateEtc in_private_etc(const std::string &etc, const std::function<int(int)> &work);

// Runs each program as run() does, in a child process whose /etc is `etc`;
// or says why no such child can be made.
struct EtcRuns {
	std::vector<RunResult> results;
	std::string why_not;
};
EtcRuns run_with_etc(const std::string &etc, const std::vector<std::pair<const char *, Spawn>> &runs);

// A folder of zone files made for a test, with zic.
std::string fixture_zones();

// A program that runs beside the test, reading lines it is sent and
// answering each, as a script's coprocess would; TZ unset if tz is null.
class Coprocess {
public:
	// Its standard error goes to the file `errors`, where one is named.
	Coprocess(const char *prog, const Args &args, const char *tz, const std::vector<std::string> &env = {},
		  const std::string &errors = "");
	~Coprocess();
	void send(const std::string &text);
	// What it writes within the time allowed; empty if nothing came.
	std::string receive(int timeout_ms);
	// Ends its input and returns its exit status.
	int finish();
	// Lets it open one descriptor more than it has open now, and no more.
	void leave_one_descriptor();
	// Waits, a few seconds at most, until it is blocked reading its input,
	// as a stream is once it has loaded its zone and found no line.
	void wait_until_it_reads();

private:
	int pid_ = -1, in_ = -1, out_ = -1;
};
