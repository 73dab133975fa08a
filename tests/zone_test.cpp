#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

// A zone glibc cannot find falls back to UTC: the answer stays UTC's and
// the status 0, and one line on standard error says why.
struct Zone {
	const char *tz;
	bool unknown;
};

static void PrintTo(const Zone &z, std::ostream *os)
{
	*os << (z.tz ? shown(z.tz) : "unset");
}

class Zones : public testing::TestWithParam<Zone> {};

TEST_P(Zones, UnknownOnesAreSaid)
{
	const Zone &z = GetParam();
	if (fixture_zones().empty())
		GTEST_SKIP() << "no zic to make the fixture zones";
	std::string tzdir = "TZDIR=" + fixture_zones();
	std::string warning =
		z.tz ? std::string("warning: unknown time zone '") + z.tz +
			       "'; using UTC\n"
		     : "";
	struct {
		const char *prog, *name;
		Args args;
		const char *line;
	} progs[] = {
		{ DATETOSECS, "datetosecs", { "1/1/1970", "0:0:0" }, "" },
		{ SECSTODATE, "secstodate", { "0" }, "" },
		{ DATETOSECS, "datetosecs", { "-" }, "1/1/1970 0:0:0\n" },
		{ SECSTODATE, "secstodate", { "-" }, "0\n" },
	};
	for (const auto &p : progs) {
		SCOPED_TRACE(p.args[0]);
		Spawn how;
		how.args = p.args;
		how.tz = z.tz;
		how.env = { tzdir };
		// Two lines, one warning.
		how.input = p.line;
		how.input_repeat = 2;
		Result r = run(p.prog, how);
		EXPECT_EQ(r.err, z.unknown ? p.name + std::string(": ") + warning : "");
		EXPECT_EQ(r.status, 0);
		if (z.unknown) {
			Spawn utc = how;
			utc.tz = "UTC0";
			EXPECT_EQ(r.out, run(p.prog, utc).out);
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Unknown, Zones, testing::Values(
	Zone{ "Fixture/Eats", true },
	Zone{ "America/New_Yrok", true },
	Zone{ ":Fixture/Nowhere", true },
	Zone{ "Fixture", true },
	Zone{ "/etc/passwd", true },
	Zone{ "/dev/null", true },
	Zone{ "../../etc/passwd", true },
	Zone{ "UTC", true },
	Zone{ "UTC0:", true }));

INSTANTIATE_TEST_SUITE_P(Known, Zones, testing::Values(
	Zone{ "Fixture/East", false },
	Zone{ "Fixture/Utc", false },
	Zone{ ":Fixture/Utc", false },
	Zone{ "UTC0", false },
	Zone{ "EST5EDT", false },
	Zone{ "<+0545>-5:45", false },
	Zone{ "XXX-1", false },
	Zone{ "XXX0", false },
	Zone{ "CET-1CEST,M3.5.0,M10.5.0/3", false },
	Zone{ "<-00>0<+01>-1,J1/0,J365/25", false },
	Zone{ "", false },
	Zone{ ":", false },
	Zone{ nullptr, false }));

// A zone file named by its path needs no zone folder.
TEST(Zones, AbsolutePathToAZoneFile)
{
	if (fixture_zones().empty())
		GTEST_SKIP() << "no zic to make the fixture zones";
	std::string path = fixture_zones() + "/Fixture/Utc";
	struct {
		const char *prog;
		Args args;
	} progs[] = {
		{ DATETOSECS, { "1/1/1970", "0:0:0" } },
		{ SECSTODATE, { "0" } },
	};
	for (const auto &p : progs) {
		Spawn how;
		how.args = p.args;
		how.tz = path.c_str();
		Result r = run(p.prog, how);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
	}
}
