// Streams under faults: a zone file replaced while a coprocess runs, TZ
// naming a FIFO, and pipes that another process left non-blocking.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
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
				// A writer once glibc opens the FIFO, then none.
				std::thread writer([&] {
					for (int tries = 0; tries < 2000; tries++) {
						int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
						if (fd >= 0) {
							(void)!write(fd, sent.data(), sent.size());
							close(fd);
							return;
						}
						usleep(5000);
					}
				});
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
				Result r = run(p.path, how);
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
		Result r = run(p.path, how);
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
