#include "harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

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

// Reads both pipes together, so a child that fills one cannot stall.
static void drain(int outfd, int errfd, Result &r)
{
	struct pollfd fds[2] = { { outfd, POLLIN, 0 }, { errfd, POLLIN, 0 } };
	std::string *sinks[2] = { &r.out, &r.err };
	int open = 0;

	for (auto &p : fds)
		open += p.fd >= 0;
	while (open > 0) {
		if (poll(fds, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			throw std::runtime_error("poll");
		}
		for (int i = 0; i < 2; i++) {
			if (fds[i].fd < 0 || fds[i].revents == 0)
				continue;
			char buf[4096];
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
}

Result run(const char *prog, const Args &args, const std::string &tz,
	   Stdout mode)
{
	int out[2] = { -1, -1 }, err[2];
	check(pipe2(err, O_CLOEXEC), "pipe");
	if (mode == Stdout::Pipe)
		check(pipe2(out, O_CLOEXEC), "pipe");

	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
	switch (mode) {
	case Stdout::Pipe:
		posix_spawn_file_actions_adddup2(&fa, out[1], 1);
		break;
	case Stdout::Full:
		posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0);
		break;
	case Stdout::Closed:
		posix_spawn_file_actions_addclose(&fa, 1);
		break;
	}
	posix_spawn_file_actions_adddup2(&fa, err[1], 2);

	std::vector<char *> argv;
	argv.push_back(const_cast<char *>(prog));
	for (const auto &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	std::string tzvar = "TZ=" + tz;
	char lcall[] = "LC_ALL=C";
	char *envp[] = { const_cast<char *>(tzvar.c_str()), lcall, nullptr };

	pid_t pid;
	int rc = posix_spawn(&pid, prog, &fa, nullptr, argv.data(), envp);
	posix_spawn_file_actions_destroy(&fa);
	close(err[1]);
	if (out[1] >= 0)
		close(out[1]);
	if (rc != 0) {
		close(err[0]);
		if (out[0] >= 0)
			close(out[0]);
		throw std::runtime_error(std::string("cannot start ") + prog);
	}

	Result r{};
	drain(out[0], err[0], r);
	int ws;
	while (waitpid(pid, &ws, 0) < 0)
		if (errno != EINTR)
			throw std::runtime_error("waitpid");
	r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
	return r;
}

void PrintTo(const Refusal &c, std::ostream *os)
{
	for (const auto &a : c.args)
		*os << " " << shown(a);
}

void expect_refusal(const char *prog, const Refusal &c)
{
	Result r = run(prog, c.args, "UTC0");
	EXPECT_EQ(r.err, c.err);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.status, c.status);
}

void expect_write_errors(const char *prog, const std::string &name,
			 const std::vector<Args> &runs)
{
	struct {
		Stdout mode;
		const char *why;
	} cases[] = {
		{ Stdout::Full, "No space left on device" },
		{ Stdout::Closed, "Bad file descriptor" },
	};
	for (const auto &c : cases) {
		for (const Args &args : runs) {
			SCOPED_TRACE(c.why + (" " + args[0]));
			Result r = run(prog, args, "UTC0", c.mode);
			EXPECT_EQ(r.err, name + ": write error: " + c.why + "\n");
			EXPECT_EQ(r.status, 1);
		}
	}
}

void expect_help(const char *prog, const std::string &usage,
		 const std::string &other)
{
	for (const Args &args : { Args{ "--help" }, Args{ "--help", other } }) {
		Result r = run(prog, args, "UTC0");
		EXPECT_EQ(r.out.compare(0, usage.size(), usage), 0) << r.out;
		EXPECT_NE(r.out.find("TZ"), std::string::npos);
		EXPECT_NE(r.out.find("Exit status"), std::string::npos);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
	}
}

void expect_version(const char *prog, const std::string &name)
{
	Result r = run(prog, { "--version" }, "UTC0");
	EXPECT_EQ(r.out, name + " " VERSION "\n");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
}
