// Streams under faults: a zone file replaced while a coprocess runs, a
// zone flipped between two files while a stream starts, TZ naming a FIFO,
// and pipes that another process left non-blocking.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "harness.h"

namespace {

std::string read_whole(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_whole(const std::string &path, const std::string &bytes)
{
	FILE *f = fopen(path.c_str(), "wb");
	fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
}

std::string scratch(const std::string &name)
{
	std::string folder = testing::TempDir() + name + "." + std::to_string(getpid());
	mkdir(folder.c_str(), 0700);
	return folder;
}

struct Program {
	const char *path, *name, *line, *one_hour_east, *utc;
};

const Program programs[] = {
	{ DATETOSECS, "datetosecs", "1/1/1970 0:0:0\n", "seconds since the Epoch: -3600\n",
	  "seconds since the Epoch: 0\n" },
	{ SECSTODATE, "secstodate", "0\n", "-fromtime=01/01/1970 -fromtime=01:00\n",
	  "-fromtime=01/01/1970 -fromtime=00:00\n" },
};

}  // namespace

// A coprocess started before a release of the zone data is installed
// answers from the new file from then on, as a new process would; the
// file replaced by a rename, or written in place.
TEST(ReplacedZoneFile, ACoprocessAnswersFromTheNewFile)
{
	if (fixture_zones().empty())
		GTEST_SKIP() << "no zic to make the fixture zones";
	std::string east = read_whole(fixture_zones() + "/Fixture/East");
	std::string utc = read_whole(fixture_zones() + "/Fixture/Utc");
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		std::string folder = scratch("replaced"), zone = folder + "/Test";
		write_whole(zone, east);
		Coprocess c(p.path, { "-" }, "Test", { "TZDIR=" + folder });
		c.send(p.line);
		EXPECT_EQ(c.receive(10000), p.one_hour_east);
		write_whole(zone + ".new", utc);
		ASSERT_EQ(rename((zone + ".new").c_str(), zone.c_str()), 0);
		c.send(p.line);
		EXPECT_EQ(c.receive(10000), p.utc);
		write_whole(zone, east);
		c.send(p.line);
		EXPECT_EQ(c.receive(10000), p.one_hour_east);
		EXPECT_EQ(c.finish(), 0);
	}
}

namespace {

const char new_york[] = "/usr/share/zoneinfo/America/New_York", tokyo[] = "/usr/share/zoneinfo/Asia/Tokyo";

// The link made anew, pointing at target, and renamed over the old one.
void point(const std::string &link, const char *target)
{
	std::string next = link + ".new";
	unlink(next.c_str());
	if (symlink(target, next.c_str()) != 0 || rename(next.c_str(), link.c_str()) != 0)
		ADD_FAILURE() << "cannot point " << link << " at " << target;
}

// Trials of a stream that starts while `link` flips between New York and
// Tokyo, the flips ending on New York a moment later at random: after a
// wait, the stream's first answer must be New York's.  How many were not.
int wrong_after_flips(const std::string &link, const char *tz, int trials)
{
	std::mt19937 random(20261218);
	int wrong = 0;
	for (int i = 0; i < trials; i++) {
		point(link, new_york);
		std::atomic<bool> stop{ false };
		std::thread flipper([&] {
			for (bool at_tokyo = false; !stop; at_tokyo = !at_tokyo)
				point(link, at_tokyo ? new_york : tokyo);
			point(link, new_york);
		});
		Coprocess stream(SECSTODATE, { "-" }, tz);
		usleep(std::uniform_int_distribution<unsigned>(0, 3000)(random));
		stop = true;
		flipper.join();
		usleep(20000);
		stream.send("1783180800\n");
		wrong += stream.receive(10000) != "-fromtime=07/04/2026 -fromtime=12:00\n";
		stream.finish();
	}
	return wrong;
}

}  // namespace

// glibc may load one file while the stream reads the other: the stream
// makes glibc load the zone anew until both hold one file.
TEST(FlippedZone, ASymlinkNamedByTz)
{
	if (access(tokyo, R_OK) != 0)
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	std::string link = scratch("flipped") + "/zone";
	EXPECT_EQ(wrong_after_flips(link, link.c_str(), 300), 0);
}

// The same with TZ unset, /etc/localtime flipped in a mount namespace of
// the test's own, where a folder of its own stands for /etc.
TEST(FlippedZone, EtcLocaltime)
{
	if (access(tokyo, R_OK) != 0)
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	std::string etc = scratch("etc");
	pid_t child = fork();
	if (child == 0) {
		if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
		    mount(etc.c_str(), "/etc", nullptr, MS_BIND, nullptr) != 0)
			_exit(77);
		_exit(wrong_after_flips("/etc/localtime", nullptr, 300) == 0 ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	if (WEXITSTATUS(status) == 77)
		GTEST_SKIP() << "no mount namespace for the test: it needs CAP_SYS_ADMIN";
	EXPECT_EQ(WEXITSTATUS(status), 0) << "a stream stayed on Tokyo";
}

namespace {

// A writer once a reader opens the FIFO, sending `bytes`, then none.
std::thread writer_once_read(const std::string &fifo, const std::string &bytes)
{
	return std::thread([fifo, bytes] {
		for (int tries = 0; tries < 2000; tries++) {
			int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
			if (fd >= 0) {
				(void)!write(fd, bytes.data(), bytes.size());
				close(fd);
				return;
			}
			usleep(5000);
		}
	});
}

}  // namespace

// A FIFO named by TZ is opened by glibc once, on the stream's first
// conversion; every line after a wait is answered as from that load,
// with no wait in opening the FIFO again.
TEST(ZoneFifo, AStreamAnswersAfterEachWait)
{
	if (fixture_zones().empty())
		GTEST_SKIP() << "no zic to make the fixture zones";
	std::string ruled = read_whole(fixture_zones() + "/Fixture/Ruled");
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		std::string folder = scratch("fifo-stream"), fifo = folder + "/fifo";
		unlink(fifo.c_str());
		ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
		std::thread writer = writer_once_read(fifo, ruled);
		Coprocess c(p.path, { "-" }, "fifo", { "TZDIR=" + folder });
		writer.join();
		for (int line = 0; line < 3; line++) {
			usleep(20000);
			c.send(p.line);
			EXPECT_EQ(c.receive(5000), p.utc) << "line " << line + 1;
		}
		EXPECT_EQ(c.finish(), 0);
	}
}

// glibc reads what a FIFO's writer sends, cannot use it, and takes UTC;
// the program's own look at the zone file waits for no writer.
TEST(ZoneFifo, NoWaitWithOrWithoutAWriter)
{
	if (fixture_zones().empty())
		GTEST_SKIP() << "no zic to make the fixture zones";
	std::string ruled = read_whole(fixture_zones() + "/Fixture/Ruled");
	for (const std::string &sent : { ruled, std::string() }) {
		for (const Program &p : programs) {
			for (bool stream : { false, true }) {
				SCOPED_TRACE(std::string(p.name) + (stream ? " -" : "") + (sent.empty() ? ", nothing sent" : ""));
				std::string folder = scratch("fifo"), fifo = folder + "/fifo";
				unlink(fifo.c_str());
				ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
				std::thread writer = writer_once_read(fifo, sent);
				Spawn how;
				how.tz = "fifo";
				how.env = { "TZDIR=" + folder };
				how.time_limit_ms = 20000;
				if (stream) {
					how.args = { "-" };
					how.input = p.line;
				} else {
					how.args = p.name == std::string("datetosecs") ? Args{ "1/1/1970", "0:0:0" } : Args{ "0" };
				}
				RunResult r = run(p.path, how);
				writer.join();
				EXPECT_EQ(r.status, 0);
				EXPECT_EQ(r.out, p.utc);
				EXPECT_EQ(r.err, std::string(p.name) + ": warning: unknown time zone 'fifo'; using UTC\n");
			}
		}
	}
}

// Input that comes late down a non-blocking pipe is waited for, and output
// to a reader that is slow to take it is written whole; no line is lost or
// answered twice.
TEST(NonBlockingPipes, LateInputAndASlowReader)
{
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		Spawn how;
		how.args = { "-" };
		how.nonblocking = true;
		how.pause_ms = 300;
		how.input = p.line;
		how.input_after = p.line;
		RunResult r = run(p.path, how);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.out, std::string(p.utc) + p.utc);
		EXPECT_EQ(r.status, 0);

		how.input_repeat = 20000;
		how.input_after = "";
		r = run(p.path, how);
		EXPECT_EQ(r.err, "");
		std::string want;
		for (int i = 0; i < 20000; i++)
			want += p.utc;
		EXPECT_EQ(r.out.size(), want.size());
		EXPECT_TRUE(r.out == want);
		EXPECT_EQ(r.status, 0);
	}
}
