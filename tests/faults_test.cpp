// Streams under faults: a zone file replaced while a coprocess runs, a
// zone flipped between two files while a stream starts, TZ naming a FIFO,
// and pipes that another process left non-blocking.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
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

#include "crafted.h"
#include "harness.h"

namespace {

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
	std::string east = read_file(fixture_zones() + "/Fixture/East");
	std::string utc = read_file(fixture_zones() + "/Fixture/Utc");
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		std::string folder = scratch_folder("replaced"), zone = folder + "/Test";
		write_file(zone, east);
		Coprocess c(p.path, { "-" }, "Test", { "TZDIR=" + folder });
		c.send(p.line);
		EXPECT_EQ(c.receive(10000), p.one_hour_east);
		write_file(zone + ".new", utc);
		ASSERT_EQ(rename((zone + ".new").c_str(), zone.c_str()), 0);
		c.send(p.line);
		EXPECT_EQ(c.receive(10000), p.utc);
		write_file(zone, east);
		c.send(p.line);
		EXPECT_EQ(c.receive(10000), p.one_hour_east);
		EXPECT_EQ(c.finish(), 0);
	}
}

// A stream short of descriptors, with one free, as a first load needs:
// the replaced file is read anew all the same, as a new process under the
// same limit reads it, and nothing is said.
TEST(ReplacedZoneFile, AStreamWithOneDescriptorFreeReadsTheNewFile)
{
	if (fixture_zones().empty())
		GTEST_SKIP() << "no zic to make the fixture zones";
	std::string east = read_file(fixture_zones() + "/Fixture/East");
	std::string utc = read_file(fixture_zones() + "/Fixture/Utc");
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		std::string folder = scratch_folder("short-of-descriptors"), zone = folder + "/Test";
		write_file(zone, utc);
		Coprocess c(p.path, { "-" }, "Test", { "TZDIR=" + folder }, folder + "/errors");
		c.send(p.line);
		EXPECT_EQ(c.receive(10000), p.utc);
		c.leave_one_descriptor();
		write_file(zone + ".new", east);
		ASSERT_EQ(rename((zone + ".new").c_str(), zone.c_str()), 0);
		c.send(p.line);
		EXPECT_EQ(c.receive(10000), p.one_hour_east);
		EXPECT_EQ(c.finish(), 0);
		EXPECT_EQ(read_file(folder + "/errors"), "");
	}
}

namespace {

// A single run's line, as a new process prints it now.
std::string single_run(const char *prog, const Args &args, const char *tz, const std::vector<std::string> &env = {})
{
	Spawn how;
	how.args = args;
	how.tz = tz;
	how.env = env;
	return run(prog, how).out;
}

// One line for each program, as a stream line and as a single run's
// operands.
struct Line {
	const char *prog;
	std::string text;
	Args operands;
};

}  // namespace

// A rule without dates takes them from posixrules in the zone folder: a
// coprocess answers from a posixrules replaced while it runs, as a new
// process would.
TEST(DefaultDates, ACoprocessAnswersFromANewPosixrules)
{
	std::string us = read_file("/usr/share/zoneinfo/America/New_York");
	std::string eu = read_file("/usr/share/zoneinfo/Europe/Berlin");
	if (us.empty() || eu.empty())
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	// March 15 2026 is in daylight saving time under the US rules, not
	// yet under the European ones.
	for (const Line &line : { Line{ DATETOSECS, "3/15/2026 12:00:00\n", { "3/15/2026", "12:00:00" } },
				  Line{ SECSTODATE, "1773590400\n", { "1773590400" } } }) {
		SCOPED_TRACE(line.prog);
		std::string folder = scratch_folder("posixrules"), rules = folder + "/posixrules";
		std::vector<std::string> env = { "TZDIR=" + folder };
		write_file(rules, us);
		Coprocess c(line.prog, { "-" }, "XST5XDT", env);
		c.send(line.text);
		std::string before = c.receive(10000);
		EXPECT_EQ(before, single_run(line.prog, line.operands, "XST5XDT", env));
		write_file(rules + ".new", eu);
		ASSERT_EQ(rename((rules + ".new").c_str(), rules.c_str()), 0);
		c.send(line.text);
		std::string after = c.receive(10000);
		EXPECT_EQ(after, single_run(line.prog, line.operands, "XST5XDT", env));
		EXPECT_NE(after, before);
		EXPECT_EQ(c.finish(), 0);
	}
}

// A footer with daylight saving time but no dates makes glibc load its
// default rules over the file once a moment past the last transition is
// asked: each later line is still answered as a new process answers it.
TEST(DefaultDates, AFooterWithoutDatesAnswersEachLineAsANewProcess)
{
	std::string zone = scratch_folder("no-dates") + "/zone";
	write_file(zone, crafted_tzif({ 1825567200 }, { 0 }, { { -18000, false } }, "XST5XDT"));
	std::vector<Line> lines;
	for (const char *date : { "1/1/2030 0:0:0", "11/7/2027 1:30:00", "1/1/2030 0:0:0", "11/7/2027 0:59:59",
				  "1/1/2030 0:0:0", "11/7/2027 2:00:00", "7/4/2026 12:00:00" }) {
		std::string text = date;
		std::size_t blank = text.find(' ');
		lines.push_back({ DATETOSECS, text + "\n", { text.substr(0, blank), text.substr(blank + 1) } });
	}
	for (const char *count : { "1893474000", "1825565400", "1893474000", "1825567199", "1893474000", "1825567200" })
		lines.push_back({ SECSTODATE, std::string(count) + "\n", { count } });
	for (const char *prog : { DATETOSECS, SECSTODATE }) {
		Spawn how;
		how.args = { "-" };
		how.tz = zone.c_str();
		std::string want;
		for (const Line &line : lines)
			if (line.prog == prog) {
				how.input += line.text;
				want += single_run(prog, line.operands, zone.c_str());
			}
		EXPECT_EQ(run(prog, how).out, want) << prog;
	}
}

// After the zone file is deleted, glibc takes TZ for UTC: a coprocess then
// warns, as a new process would, once.
TEST(DeletedZoneFile, ACoprocessWarnsOfUtc)
{
	if (fixture_zones().empty())
		GTEST_SKIP() << "no zic to make the fixture zones";
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		std::string folder = scratch_folder("deleted"), zone = folder + "/Test", errors = folder + "/errors";
		write_file(zone, read_file(fixture_zones() + "/Fixture/East"));
		Coprocess c(p.path, { "-" }, "Test", { "TZDIR=" + folder }, errors);
		c.send(p.line);
		EXPECT_EQ(c.receive(10000), p.one_hour_east);
		ASSERT_EQ(unlink(zone.c_str()), 0);
		c.send(p.line);
		EXPECT_EQ(c.receive(10000), p.utc);
		c.send(p.line);
		EXPECT_EQ(c.receive(10000), p.utc);
		EXPECT_EQ(c.finish(), 0);
		EXPECT_EQ(read_file(errors), std::string(p.name) + ": warning: unknown time zone 'Test'; using UTC\n");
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
		// Its first line comes after a wait, however long its start took.
		stream.wait_until_it_reads();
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
	std::string link = scratch_folder("flipped") + "/zone";
	EXPECT_EQ(wrong_after_flips(link, link.c_str(), 300), 0);
}

// The same with TZ unset, /etc/localtime flipped in a mount namespace of
// the test's own, where a folder of its own stands for /etc.
TEST(FlippedZone, EtcLocaltime)
{
	if (access(tokyo, R_OK) != 0)
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	InPrivateEtc child = in_private_etc(scratch_folder("etc"),
					    [](int) { return wrong_after_flips("/etc/localtime", nullptr, 300) == 0 ? 0 : 1; });
	if (!child.why_not.empty())
		GTEST_SKIP() << child.why_not;
	EXPECT_EQ(child.status, 0) << "a stream stayed on Tokyo";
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
	std::string ruled = read_file(fixture_zones() + "/Fixture/Ruled");
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		std::string folder = scratch_folder("fifo-stream"), fifo = folder + "/fifo";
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
	std::string ruled = read_file(fixture_zones() + "/Fixture/Ruled");
	for (const std::string &sent : { ruled, std::string() }) {
		for (const Program &p : programs) {
			for (bool stream : { false, true }) {
				SCOPED_TRACE(std::string(p.name) + (stream ? " -" : "") + (sent.empty() ? ", nothing sent" : ""));
				std::string folder = scratch_folder("fifo"), fifo = folder + "/fifo";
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
