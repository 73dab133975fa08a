#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "crafted.h"
#include "harness.h"

// A zone glibc cannot find falls back to UTC: the answer stays UTC's and
// the status 0, and one line on standard error says why; --strict converts
// nothing in it, a stream reading no line, and fails with status 1.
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
		RunResult r = run(p.prog, how);
		EXPECT_EQ(r.err, z.unknown ? p.name + std::string(": ") + warning : "");
		EXPECT_EQ(r.status, 0);
		if (z.unknown) {
			Spawn utc = how;
			utc.tz = "UTC0";
			EXPECT_EQ(r.out, run(p.prog, utc).out);
		}
		Spawn strict = how;
		strict.args.insert(strict.args.begin(), "--strict");
		RunResult s = run(p.prog, strict);
		if (z.unknown) {
			EXPECT_EQ(s.out, "");
			EXPECT_EQ(s.err, p.name + std::string(": unknown time zone '") + z.tz + "'\n");
			EXPECT_EQ(s.status, 1);
		} else {
			EXPECT_EQ(s.err.find("unknown time zone"), std::string::npos) << s.err;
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
	Zone{ "UTC", true }));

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
	// glibc reads the rule and ignores what follows it.
	Zone{ "GMT0BST,M3.5.0/1,M10.5.0,", false },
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
		RunResult r = run(p.prog, how);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
	}
}

// A file of 8000 transitions, whose data passes 64 KiB: each to a type,
// the last to one the file has, or not.
static std::string many_transitions(bool last_bad)
{
	std::vector<std::int64_t> times;
	std::vector<unsigned char> type_of;
	for (int i = 0; i < 8000; i++) {
		times.push_back(1000000000LL + i * 86400LL);
		type_of.push_back(static_cast<unsigned char>(i % 2));
	}
	type_of.back() = last_bad ? 2 : 1;
	std::vector<unsigned char> bytes = crafted_tzif(times, type_of, { { 3600, false }, { 7200, true } }, "");
	return std::string(bytes.begin(), bytes.end());
}

// A file glibc reads is known, whatever it holds, and one it cannot read
// is unknown: each case is first checked against glibc's own reading in
// this process, where every type of the fixture has an offset other than
// 0, and glibc answers as UTC only for a file it could not read.
TEST(Zones, WarnedWhereGlibcCannotReadTheFile)
{
	if (fixture_zones().empty())
		GTEST_SKIP() << "no zic to make the fixture zones";
	std::string folder = scratch_folder("zones");
	std::string ruled = read_file(fixture_zones() + "/Fixture/Ruled");
	std::string bad_counts = ruled;
	bad_counts[ruled.find("TZif", 4) + 27] = 9;  // more standard-time flags than types
	std::vector<unsigned char> crafted = crafted_without_types(),
				   bad = crafted_tzif({ 0 }, { 5 }, { { 3600, false } }, "");
	std::string bad_index(bad.begin(), bad.end());
	std::string no_types(crafted.begin(), crafted.end());
	struct {
		const char *name;
		std::string bytes;
		bool unknown;
	} files[] = {
		{ "Whole", ruled, false },
		{ "CutInItsFooter", ruled.substr(0, ruled.size() - 1), false },
		{ "Cut", ruled.substr(0, 100), true },
		{ "BadCounts", bad_counts, true },
		{ "Text", "not a zone\n", true },
		{ "Empty", "", true },
		// glibc takes it, but answers only with what lies past its data.
		{ "NoTypes", no_types, true },
		// Larger than the programs hold: judged from the first bytes, or
		// where what glibc checks lies past them, from the file read through.
		{ "LargeText", std::string(70000, 'x'), true },
		{ "LargeWhole", ruled + std::string(70000, '\0'), false },
		{ "LargeBadIndex", bad_index + std::string(70000, '\0'), true },
		{ "ManyTransitions", many_transitions(false), false },
		{ "ManyTransitionsTheLastBad", many_transitions(true), true },
	};
	for (const auto &f : files) {
		SCOPED_TRACE(f.name);
		std::string path = folder + "/" + f.name;
		FILE *out = fopen(path.c_str(), "wb");
		fwrite(f.bytes.data(), 1, f.bytes.size(), out);
		fclose(out);
		// What lies past the data of a file with no types is whatever this
		// process left there, which may make glibc fail an assertion; so
		// only a new process is asked of it.
		if (f.bytes != no_types) {
			setenv("TZ", path.c_str(), 1);
			tzset();
			bool glibc_reads = false;
			for (time_t t : { 0L, 1900000000L, 1917000000L, 2200000000L }) {
				struct tm tm;
				glibc_reads = glibc_reads || (localtime_r(&t, &tm) && tm.tm_gmtoff != 0);
			}
			ASSERT_EQ(glibc_reads, !f.unknown);
		}
		for (const auto &p : { std::pair{ DATETOSECS, Args{ "1/1/1970", "0:0:0" } },
				       std::pair{ SECSTODATE, Args{ "0" } } }) {
			Spawn how;
			how.args = p.second;
			how.tz = f.name;
			how.env = { "TZDIR=" + folder };
			RunResult r = run(p.first, how);
			EXPECT_EQ(r.err.find("warning: unknown time zone") != std::string::npos, f.unknown) << r.err;
			EXPECT_EQ(r.status, 0);
		}
	}
}

// --zone-files says what glibc reads for TZ, each name and value ended by
// a NUL, for a recipe to ship: a zone file by TZ's name or path, the
// system's where TZ is unset, the file an empty TZ names; a rule, with
// posixrules beside a rule without dates; and a zone that the programs
// warn of is refused as --strict refuses it.
TEST(ZoneFiles, SayWhatGlibcReads)
{
	if (fixture_zones().empty())
		GTEST_SKIP() << "no zic to make the fixture zones";
	std::string zones = scratch_folder("zone-files");
	mkdir((zones + "/Fixture").c_str(), 0700);
	write_file(zones + "/Fixture/East", read_bytes(fixture_zones() + "/Fixture/East"));
	write_file(zones + "/posixrules", read_bytes(fixture_zones() + "/Fixture/Ruled"));
	using namespace std::string_literals;
	struct {
		const char *tz;
		std::string out;
	} cases[] = {
		{ "Fixture/East", "zone\0"s + zones + "/Fixture/East\0"s },
		{ ":Fixture/East", "zone\0"s + zones + "/Fixture/East\0"s },
		{ "EST5EDT,M3.2.0,M11.1.0", "rule\0EST5EDT,M3.2.0,M11.1.0\0"s },
		{ ":EST5EDT,M3.2.0,M11.1.0", "rule\0EST5EDT,M3.2.0,M11.1.0\0"s },
		{ "XST5XDT", "rule\0XST5XDT\0posixrules\0"s + zones + "/posixrules\0"s },
		{ ":", "rule\0UTC0\0"s },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.tz);
		for (const char *prog : { DATETOSECS, SECSTODATE }) {
			Spawn how;
			how.args = { "--zone-files" };
			how.tz = c.tz;
			how.env = { "TZDIR=" + zones };
			RunResult r = run(prog, how);
			EXPECT_EQ(r.out, c.out);
			EXPECT_EQ(r.err, "");
			EXPECT_EQ(r.status, 0);
		}
	}
	Spawn unknown;
	unknown.args = { "--zone-files" };
	unknown.tz = "Fixture/Nowhere";
	unknown.env = { "TZDIR=" + zones };
	RunResult r = run(SECSTODATE, unknown);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "secstodate: unknown time zone 'Fixture/Nowhere'\n");
	EXPECT_EQ(r.status, 1);
	unknown.args.push_back("0");
	EXPECT_EQ(run(SECSTODATE, unknown).status, 2);
}
