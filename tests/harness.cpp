/*
 * Runs the tested programs as child processes and collects what they print and how they end. A
 * single run goes through pipes that one poll loop serves, after which the child is reaped and its
 * status and peak memory kept; the expect helpers are checks built on such runs. Coprocess keeps a
 * child alive between calls, so that a test can exchange lines with it and change files meanwhile.
 * Work that needs its own /etc is done in a forked child, since the mount namespace it enters
 * cannot be left by the test process, and its results come back over a pipe.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "emulator.h"

// Quotes an argument for a failure message, with bytes outside printable ASCII in hex: a tab
// becomes \x09. Without the cast to unsigned char, a byte such as 0xe9 could be negative and print
// as \xffffffe9, cut short by the buffer of five.
std::string shown(const std::string &arg)
{
	std::string s = "'";
	for (char ch : arg) {
		unsigned char c = static_cast<unsigned char>(ch);
		if (c < ' ' || c > '~') {
			char hex[5];
			snprintf(hex, sizeof hex, "\\x%02x", c);
			s += hex;
		} else {
			s += ch;
		}
	}
	return s + "'";
}

static void check(int rc, const char *what)
{
	if (rc != 0)
		throw std::runtime_error(what);
}

// The emulator that runs the programs of another processor, if any.
static std::vector<std::string> emulator()
{
	std::vector<std::string> words;
	for (const char *const *w = emulator_words; *w != nullptr; w++)
		words.push_back(*w);
	return words;
}

// A terminal whose other end is gone: writing to it fails.
static int hungupterminal()
{
	// O_NOCTTY keeps the terminal from becoming the harness's controlling one, whose hangup would
	// send signals here. The slave has to be opened before the master is closed, since its name
	// comes from the master.
	int master = posix_openpt(O_RDWR | O_NOCTTY);
	if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
		throw std::runtime_error("pseudo-terminal");
	int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
	close(master);
	if (slave < 0)
		throw std::runtime_error("pseudo-terminal");
	return slave;
}

// Monotonic, so that setting the system clock during a run neither shortens nor stretches its
// deadline.
static long now_ms()
{
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec * 1000L + t.tv_nsec / 1000000;
}

// Feeds the child's input and reads both its outputs together, so that a
// child that fills one pipe cannot stall; false if it ran out of time.
static bool exchange(int infd, int outfd, int errfd, const Spawn &how, RunResult &r)
{
	// The loop owns the three descriptors and closes each one it is given, on time-out too. An
	// entry of -1 is skipped by poll, which marks both a stream that was never piped and one
	// already finished.
	struct pollfd fds[3] = { { infd, POLLOUT, 0 }, { outfd, POLLIN, 0 },
				 { errfd, POLLIN, 0 } };
	std::string *sinks[3] = { nullptr, &r.out, &r.err };
	size_t sent = 0, repeated = how.input.size() * how.input_repeat;
	// The input is `input` sent input_repeat times, then input_after once; `sent` counts bytes
	// over the whole of it, so a partial write needs no other bookkeeping.
	size_t total = repeated + how.input_after.size();
	long start = now_ms(), resume = start + how.pause_ms, deadline = start + how.time_limit_ms;
	int open = 0;

	for (auto &p : fds)
		open += p.fd >= 0;
	while (open > 0) {
		long now = now_ms();
		if (now >= deadline) {
			for (auto &p : fds)
				if (p.fd >= 0)
					close(p.fd);
			return false;
		}
		bool paused = now < resume;
		// While paused, nothing more goes in after the first part, and
		// nothing is read from standard output.
		struct pollfd ask[3] = { fds[0], fds[1], fds[2] };
		if (paused && sent >= repeated)
			ask[0].fd = -1;
		if (paused)
			ask[1].fd = -1;
		// During the pause poll must wake at its end even if no descriptor is ready, because the
		// ones left out of `ask` have to be asked about again.
		long wait = (paused ? resume : deadline) - now;
		if (poll(ask, 3, static_cast<int>(wait)) < 0) {
			if (errno == EINTR)
				continue;
			throw std::runtime_error("poll");
		}
		for (int i = 0; i < 3; i++) {
			// Any event counts, not just POLLIN: a pipe whose writers are gone may report only
			// POLLHUP, and the read that follows then returns 0 and closes it.
			if (ask[i].fd < 0 || ask[i].revents == 0)
				continue;
			if (i == 0) {
				const std::string &part = sent < repeated
					? how.input : how.input_after;
				// With a 10-byte input repeated 3 times and 23 bytes sent, the offset is 3 and the
				// remaining 7 bytes are offered; at 30 the offset into input_after is 0. An empty
				// input makes `repeated` 0, so the modulo is never reached with a zero divisor.
				size_t at = sent < repeated ? sent % how.input.size()
							    : sent - repeated;
				ssize_t n = write(infd, part.data() + at,
						  part.size() - at);
				if (n > 0)
					sent += static_cast<size_t>(n);
				// A child that stops reading early gives EPIPE here, which ends the input without
				// failing the run. Closing at `total` is what lets the child see end of file.
				if ((n < 0 && errno != EINTR && errno != EAGAIN) ||
				    sent == total) {
					close(infd);
					fds[0].fd = -1;
					open--;
				}
				continue;
			}
			char buf[65536];
			ssize_t n = read(fds[i].fd, buf, sizeof buf);
			if (n > 0) {
				sinks[i]->append(buf, static_cast<size_t>(n));
			} else if (n == 0 || errno != EINTR) {
				close(fds[i].fd);
				fds[i].fd = -1;
				open--;
			}
		}
	}
	return true;
}

RunResult run(const char *prog, const Spawn &how)
{
	int in[2] = { -1, -1 }, out[2] = { -1, -1 }, err[2], term = -1;
	check(pipe2(err, O_CLOEXEC), "pipe");
	if (how.out == Stdout::Pipe)
		check(pipe2(out, O_CLOEXEC), "pipe");
	if (!how.input.empty() || !how.input_after.empty()) {
		check(pipe2(in, O_CLOEXEC), "pipe");
		// Partial writes, so that the harness never blocks on a full pipe.
		fcntl(in[1], F_SETFL, O_NONBLOCK);
	}
	// The flag belongs to the open pipe end, not to the descriptor number, so setting it here also
	// holds for the copies the child gets as 0 and 1.
	if (how.nonblocking) {
		for (int fd : { in[0], out[1] })
			if (fd >= 0)
				fcntl(fd, F_SETFL, O_NONBLOCK);
	}

	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	if (in[0] >= 0)
		posix_spawn_file_actions_adddup2(&fa, in[0], 0);
	else
		posix_spawn_file_actions_addopen(
			&fa, 0, how.stdin_path ? how.stdin_path : "/dev/null",
			O_RDONLY, 0);
	switch (how.out) {
	case Stdout::Pipe:
		posix_spawn_file_actions_adddup2(&fa, out[1], 1);
		break;
	case Stdout::Full:
		posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0);
		break;
	case Stdout::Closed:
		posix_spawn_file_actions_addclose(&fa, 1);
		break;
	case Stdout::HungUpTerminal:
		term = hungupterminal();
		posix_spawn_file_actions_adddup2(&fa, term, 1);
		break;
	}
	// The copies made by dup2 stay open across exec, while the originals are close-on-exec.
	// Otherwise the child would hold the write end of its own input and never see it end.
	posix_spawn_file_actions_adddup2(&fa, err[1], 2);

	// The harness ignores SIGPIPE for its own writes; the child must not.
	posix_spawnattr_t attr;
	sigset_t pipe;
	posix_spawnattr_init(&attr);
	sigemptyset(&pipe);
	sigaddset(&pipe, SIGPIPE);
	posix_spawnattr_setsigdefault(&attr, &pipe);
	posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

	std::vector<std::string> words = emulator();
	words.push_back(prog);
	words.insert(words.end(), how.args.begin(), how.args.end());
	std::vector<char *> argv;
	for (auto &w : words)
		argv.push_back(const_cast<char *>(w.c_str()));
	argv.push_back(nullptr);
	// The environment is built from nothing, so a null tz means that TZ is unset, whatever the
	// test's own environment says. LC_ALL=C fixes the wording of the system error messages that
	// tests compare.
	std::vector<std::string> vars = { "LC_ALL=C" };
	if (how.tz != nullptr)
		vars.push_back(std::string("TZ=") + how.tz);
	vars.insert(vars.end(), how.env.begin(), how.env.end());
	std::vector<char *> envp;
	for (auto &v : vars)
		envp.push_back(const_cast<char *>(v.c_str()));
	envp.push_back(nullptr);

	signal(SIGPIPE, SIG_IGN);
	pid_t pid;
	int rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&fa);
	posix_spawnattr_destroy(&attr);
	// These must be closed before the exchange: while the harness holds a write end of the child's
	// output, that pipe never reports end of file and the loop would run to its deadline.
	for (int fd : { err[1], out[1], in[0], term })
		if (fd >= 0)
			close(fd);
	if (rc != 0) {
		for (int fd : { err[0], out[0], in[1] })
			if (fd >= 0)
				close(fd);
		throw std::runtime_error(std::string("cannot start ") + argv[0]);
	}

	RunResult r{};
	// A run out of time is killed and then reaped as usual, so it shows up as status 137, that is
	// 128 + 9 for SIGKILL.
	if (!exchange(in[1], out[0], err[0], how, r))
		kill(pid, SIGKILL);
	int ws;
	struct rusage ru;
	while (wait4(pid, &ws, 0, &ru) < 0)
		if (errno != EINTR)
			throw std::runtime_error("wait4");
	r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
	r.maxrss_kib = ru.ru_maxrss;
	return r;
}

RunResult run(const char *prog, const Args &args, const std::string &tz,
	   Stdout mode)
{
	Spawn how;
	how.args = args;
	how.tz = tz.c_str();
	how.out = mode;
	return run(prog, how);
}

void PrintTo(const RefusedRun &c, std::ostream *os)
{
	for (const auto &a : c.args)
		*os << " " << shown(a);
}

void expect_refusal(const char *prog, const RefusedRun &c)
{
	RunResult r = run(prog, c.args, "UTC0");
	EXPECT_EQ(r.err, c.err);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.status, c.status);
}

void expect_write_errors(const char *prog, const std::string &name,
			 const std::vector<Args> &runs)
{
	// /dev/full fails each write with ENOSPC, a closed descriptor gives EBADF, and a terminal
	// without its master gives EIO; the texts are those of the C locale.
	struct {
		Stdout mode;
		const char *why;
	} cases[] = {
		{ Stdout::Full, "No space left on device" },
		{ Stdout::Closed, "Bad file descriptor" },
		{ Stdout::HungUpTerminal, "Input/output error" },
	};
	for (const auto &c : cases) {
		for (const Args &args : runs) {
			// The parentheses make a std::string first; two plain character pointers cannot be
			// added. Each entry of `runs` needs at least one argument, as args[0] is read.
			SCOPED_TRACE(c.why + (" " + args[0]));
			RunResult r = run(prog, args, "UTC0", c.mode);
			EXPECT_EQ(r.err, name + ": write error: " + c.why + "\n");
			EXPECT_EQ(r.status, 1);
		}
	}
}

void expect_help(const char *prog, const std::string &usage, const std::string &other, const std::string &line)
{
	// A long option may be cut short, as getopt_long allows.
	for (const Args &args : { Args{ "--help" }, Args{ "--help", other }, Args{ "--he" }, Args{ other, "--h" } }) {
		RunResult r = run(prog, args, "UTC0");
		EXPECT_EQ(r.out.compare(0, usage.size(), usage), 0) << r.out;
		EXPECT_NE(r.out.find("TZ"), std::string::npos);
		EXPECT_NE(r.out.find("\n  " + line + "\n"), std::string::npos) << r.out;
		EXPECT_NE(r.out.find("Exit status"), std::string::npos);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
	}
}

void expect_version(const char *prog, const std::string &name)
{
	RunResult r = run(prog, { "--vers" }, "UTC0");
	// Takes the first line with its newline. If there is none, npos + 1 wraps to 0 and the empty
	// string fails the comparison.
	EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
		  name + " (epochconv) " VERSION "\n");
	EXPECT_NE(r.out.find("\nLicense ISC"), std::string::npos) << r.out;
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);

	// Only the option itself, not a word that begins with it.
	r = run(prog, { "--versions" }, "UTC0");
	EXPECT_EQ(r.out, "");
	EXPECT_NE(r.status, 0);
}

// Returns an empty string once `etc` stands for /etc, or else the reason it cannot, for a test to
// skip with. The change lasts for the life of the calling process, hence the fork in
// in_private_etc.
std::string enter_private_etc(const std::string &etc)
{
	const char *no = "no mount namespace for the test: ";
	if (unshare(CLONE_NEWNS) != 0)
		return std::string(no) +
		       (errno == EPERM ? "it needs CAP_SYS_ADMIN" : std::string("unshare: ") + std::strerror(errno));
	// Mounts made here must not reach the mounts this one was copied from.
	if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		return std::string(no) + (errno == EINVAL ? "'/' is not a mount point, as in a chroot"
							  : std::string("making '/' private: ") + std::strerror(errno));
	if (mount(etc.c_str(), "/etc", nullptr, MS_BIND, nullptr) != 0)
		return std::string(no) + "binding a folder over /etc: " + std::strerror(errno);
	return "";
}

namespace {

// Used in the forked child, so a failed write leaves by _exit, which runs no exit handlers and
// flushes no stdio buffers copied from the parent.
void put_all(int fd, const void *data, size_t size)
{
	const char *p = static_cast<const char *>(data);
	for (size_t done = 0; done < size;) {
		ssize_t n = write(fd, p + done, size - done);
		if (n <= 0 && errno != EINTR)
			_exit(99);
		done += n > 0 ? static_cast<size_t>(n) : 0;
	}
}

// The length goes first, in the machine's own size_t, so a text may be empty or hold newlines and
// NULs; take_text reads the same form.
void put_text(int fd, const std::string &text)
{
	size_t size = text.size();
	put_all(fd, &size, sizeof size);
	put_all(fd, text.data(), size);
}

bool take_text(FILE *from, std::string &text)
{
	size_t size = 0;
	if (fread(&size, sizeof size, 1, from) != 1)
		return false;
	text.resize(size);
	return size == 0 || fread(text.data(), 1, size, from) == size;
}

}  // namespace

// The child first sends the reason it could not enter, empty if it could, and then whatever `work`
// writes to the descriptor passed to it. The result of `work` becomes the exit status, so only its
// low 8 bits arrive.
InPrivateEtc in_private_etc(const std::string &etc, const std::function<int(int)> &work)
{
	int link[2];
	check(pipe2(link, O_CLOEXEC), "pipe");
	pid_t child = fork();
	if (child == 0) {
		close(link[0]);
		std::string why_not = enter_private_etc(etc);
		put_text(link[1], why_not);
		_exit(why_not.empty() ? work(link[1]) : 77);
	}
	close(link[1]);
	InPrivateEtc got{ -1, "", "" };
	FILE *from = fdopen(link[0], "r");
	if (!take_text(from, got.why_not))
		got.why_not = "the child that was to run it ended at once";
	// Reading to the end comes before waitpid: a child with more to send than the pipe holds would
	// block in its write and never exit.
	char buf[4096];
	for (size_t n; (n = fread(buf, 1, sizeof buf, from)) > 0;)
		got.sent.append(buf, n);
	fclose(from);
	int status = 0;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR)
		;
	got.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	return got;
}

EtcRuns run_with_etc(const std::string &etc, const std::vector<std::pair<const char *, Spawn>> &runs)
{
	InPrivateEtc child = in_private_etc(etc, [&runs](int to) {
		for (const auto &[prog, how] : runs) {
			RunResult r = run(prog, how);
			// The reading loop below must take these in the same order. Peak memory is not sent,
			// so maxrss_kib stays 0 in these results.
			put_all(to, &r.status, sizeof r.status);
			put_text(to, r.out);
			put_text(to, r.err);
		}
		return 0;
	});
	EtcRuns got{ {}, child.why_not };
	if (!got.why_not.empty())
		return got;
	FILE *from = fmemopen(child.sent.data(), child.sent.size(), "r");
	for (size_t i = 0; i < runs.size(); i++) {
		RunResult r{};
		if (fread(&r.status, sizeof r.status, 1, from) != 1 || !take_text(from, r.out) || !take_text(from, r.err))
			throw std::runtime_error("a run under a private /etc");
		got.results.push_back(r);
	}
	fclose(from);
	return got;
}

std::string fixture_zones()
{
#ifdef FIXTURE_ZONES
	return FIXTURE_ZONES;
#else
	return "";
#endif
}

Coprocess::Coprocess(const char *prog, const Args &args, const char *tz, const std::vector<std::string> &env,
		     const std::string &errors)
{
	int in[2], out[2];
	check(pipe2(in, O_CLOEXEC), "pipe");
	check(pipe2(out, O_CLOEXEC), "pipe");
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_adddup2(&fa, in[0], 0);
	posix_spawn_file_actions_adddup2(&fa, out[1], 1);
	// Without a file for errors, the child shares the test's own standard error.
	if (!errors.empty())
		posix_spawn_file_actions_addopen(&fa, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

	std::vector<std::string> words = emulator();
	words.push_back(prog);
	words.insert(words.end(), args.begin(), args.end());
	std::vector<char *> argv;
	for (auto &w : words)
		argv.push_back(const_cast<char *>(w.c_str()));
	argv.push_back(nullptr);
	std::vector<std::string> vars = { "LC_ALL=C" };
	if (tz != nullptr)
		vars.push_back(std::string("TZ=") + tz);
	vars.insert(vars.end(), env.begin(), env.end());
	std::vector<char *> envp;
	for (auto &v : vars)
		envp.push_back(const_cast<char *>(v.c_str()));
	envp.push_back(nullptr);
	pid_t pid;
	int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&fa);
	close(in[0]);
	close(out[1]);
	in_ = in[1];
	out_ = out[0];
	if (rc != 0)
		throw std::runtime_error(std::string("cannot start ") + argv[0]);
	pid_ = pid;
}

Coprocess::~Coprocess()
{
	// Does nothing after an explicit finish(), which sets pid_ to -1. Otherwise the kill comes
	// first, so that waiting for a stuck child cannot hang the test.
	if (pid_ >= 0) {
		kill(pid_, SIGKILL);
		finish();
	}
}

void Coprocess::send(const std::string &text)
{
	// With SIGPIPE ignored, writing to a child that has ended throws here instead of killing the
	// whole test program.
	signal(SIGPIPE, SIG_IGN);
	check(write(in_, text.data(), text.size()) ==
			      static_cast<ssize_t>(text.size()) ? 0 : -1,
	      "write");
}

// Returns once the bytes read so far end in a newline, so lines that arrive together come back
// together. The timeout starts anew for each chunk; on time-out or end of file the result is what
// came until then, perhaps nothing.
std::string Coprocess::receive(int timeout_ms)
{
	std::string got;
	struct pollfd p = { out_, POLLIN, 0 };
	while (poll(&p, 1, timeout_ms) > 0) {
		char buf[4096];
		ssize_t n = read(out_, buf, sizeof buf);
		if (n <= 0)
			break;
		got.append(buf, static_cast<size_t>(n));
		if (got.back() == '\n')
			break;
	}
	return got;
}

void Coprocess::wait_until_it_reads()
{
	// The call it is blocked in, as the kernel shows it: its number, then
	// its arguments, the first a read's descriptor, 0.  The number is the
	// program's own target's, so any call on descriptor 0 counts; under an
	// emulator the calls shown are the host's, and nothing is waited for.
	if (!emulator().empty())
		return;
	std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
	// Gives up silently after 2000 tries a millisecond or more apart, so a return does not prove
	// that the child is reading.
	for (int tries = 0; tries < 2000; tries++) {
		char call[64] = "";
		if (FILE *f = std::fopen(path.c_str(), "r")) {
			if (std::fgets(call, sizeof call, f) == nullptr)
				call[0] = '\0';
			std::fclose(f);
		}
		const char *first = std::strchr(call, ' ');
		// A process that is not blocked shows "running", which the digit test rejects. On x86-64,
		// where read is call 0, a match begins "0 0x0 ".
		if (call[0] >= '0' && call[0] <= '9' && first != nullptr && std::strncmp(first, " 0x0 ", 5) == 0)
			return;
		usleep(1000);
	}
}

void Coprocess::leave_one_descriptor()
{
	// A new descriptor is the lowest free one, which the limit must allow.
	int lowest_free = 0;
	while (access(("/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(lowest_free)).c_str(), F_OK) == 0)
		lowest_free++;
	// The limit is one more than the highest number allowed. With 0 to 3 open, lowest_free is 4
	// and the limit 5: descriptor 4 can still be opened, a second new one cannot. The child should
	// be idle meanwhile, or its table may change between the look and the limit.
	struct rlimit limit = { static_cast<rlim_t>(lowest_free + 1), static_cast<rlim_t>(lowest_free + 1) };
	check(prlimit(pid_, RLIMIT_NOFILE, &limit, nullptr), "prlimit");
}

// Closing the input is what tells the child to end, so it comes before the wait. Output still
// wanted must be received first, since out_ is closed here. A second call has no child to wait for
// and returns 0.
int Coprocess::finish()
{
	int ws = 0;
	if (in_ >= 0)
		close(in_);
	in_ = -1;
	if (pid_ >= 0)
		while (waitpid(pid_, &ws, 0) < 0 && errno == EINTR)
			;
	pid_ = -1;
	if (out_ >= 0)
		close(out_);
	out_ = -1;
	return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}
