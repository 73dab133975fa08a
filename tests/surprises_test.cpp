// What is most often a typo, a broken setting or a surprise of the zone is
// said on standard error, as a single run and as a stream line alike,
// while standard output and the exit status stay what glibc's reading
// makes them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "crafted.h"
#include "harness.h"

namespace {

const char NEWYORK[] = "America/New_York";

enum class Runs { Both, SingleOnly, StreamOnly };

struct Surprise {
	const char *prog;
	const char *tz;
	Args options;
	Args operands;
	std::string out;
	int status;
	// The message, after "PROGRAM: " and, on a stream line, "line 1: ".
	std::string said;
	// Said of the zone: once before the stream's lines, with no number.
	bool of_zone = false;
	Runs runs = Runs::Both;
	std::vector<std::string> env = {};
};

std::string name_of(const char *prog)
{
	return std::string(prog).ends_with("datetosecs") ? "datetosecs" : "secstodate";
}

void PrintTo(const Surprise &c, std::ostream *os)
{
	*os << "TZ=" << (c.tz ? c.tz : "unset") << " " << name_of(c.prog);
	for (const auto &a : c.options)
		*os << " " << a;
	for (const auto &a : c.operands)
		*os << " " << shown(a);
}

std::string said(const Surprise &c, bool stream)
{
	if (c.said.empty())
		return "";
	return name_of(c.prog) + ": " + (stream && !c.of_zone ? "line 1: " : "") + c.said + "\n";
}

Spawn single_run(const Surprise &c)
{
	Spawn how;
	how.args = c.options;
	how.args.insert(how.args.end(), c.operands.begin(), c.operands.end());
	how.tz = c.tz;
	how.env = c.env;
	return how;
}

Spawn stream_line(const Surprise &c)
{
	Spawn how;
	how.args = c.options;
	how.args.push_back("-");
	how.tz = c.tz;
	how.env = c.env;
	for (size_t i = 0; i < c.operands.size(); i++)
		how.input += (i > 0 ? " " : "") + c.operands[i];
	how.input += "\n";
	return how;
}

void expect_said(const RunResult &r, const Surprise &c, bool stream)
{
	EXPECT_EQ(r.out, c.out);
	EXPECT_EQ(r.err, said(c, stream));
	EXPECT_EQ(r.status, c.status);
}

class Surprises : public testing::TestWithParam<Surprise> {};

TEST_P(Surprises, AreSaidAndTheAnswerStays)
{
	const Surprise &c = GetParam();
	if (access("/usr/share/zoneinfo/America/New_York", R_OK) != 0)
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	if (c.runs != Runs::StreamOnly) {
		SCOPED_TRACE("a single run");
		expect_said(run(c.prog, single_run(c)), c, false);
	}
	if (c.runs != Runs::SingleOnly) {
		SCOPED_TRACE("a stream line");
		expect_said(run(c.prog, stream_line(c)), c, true);
	}
}

std::string count(long long n)
{
	return "seconds since the Epoch: " + std::to_string(n) + "\n";
}

const std::string expected_date = "expected MONTH/DAY/YEAR HOUR:MINUTE:SECOND";

// What is most often a typo: text after the numbers, a year of two digits.
INSTANTIATE_TEST_SUITE_P(Typos, Surprises, testing::Values(
	Surprise{ DATETOSECS, NEWYORK, {}, { "7/4/2026", "1:00:00pm" }, count(1783141200), 0,
		  "warning: time '1:00:00pm': text 'pm' after the second ignored" },
	Surprise{ DATETOSECS, NEWYORK, {}, { "7/4/2026abc", "12:00:00" }, count(1783180800), 0,
		  "warning: date '7/4/2026abc': text 'abc' after the year ignored" },
	Surprise{ DATETOSECS, NEWYORK, {}, { "7/4/26", "12:00:00" }, count(-61330719838), 0,
		  "warning: date '7/4/26': the year has fewer than four digits and is read as the year 26" },
	Surprise{ DATETOSECS, NEWYORK, {}, { "7/4/0026", "12:00:00" }, count(-61330719838), 0, "" },
	Surprise{ DATETOSECS, "UTC0", {}, { "1/1/-5", "0:0:0" }, count(-62324985600), 0,
		  "warning: date '1/1/-5': the year has fewer than four digits and is read as the year -5" },
	Surprise{ SECSTODATE, NEWYORK, {}, { "1,783,180,800" }, "-fromtime=12/31/1969 -fromtime=19:00\n", 0,
		  "warning: count of seconds '1,783,180,800': text ',783,180,800' after the digits ignored" },
	Surprise{ SECSTODATE, NEWYORK, {}, { "1783180800.5" }, "-fromtime=07/04/2026 -fromtime=12:00\n", 0,
		  "warning: count of seconds '1783180800.5': text '.5' after the digits ignored" },
	Surprise{ SECSTODATE, NEWYORK, {}, { "17831808OO" }, "-fromtime=07/26/1970 -fromtime=05:16\n", 0,
		  "warning: count of seconds '17831808OO': text 'OO' after the digits ignored" },
	Surprise{ SECSTODATE, "UTC0", {}, { "0" + std::string(70, '/') }, "-fromtime=01/01/1970 -fromtime=00:00\n", 0,
		  "warning: count of seconds '0" + std::string(63, '/') + "...': text '" + std::string(64, '/') +
			  "...' after the digits ignored" },
	// Said already, and no more than before.
	Surprise{ DATETOSECS, NEWYORK, {}, { "7/4/2026", "1:00:00", "PM" }, count(1783141200), 0,
		  "warning: extra operand 'PM' ignored" },
	// A refusal is the one message, with no warning beside it.
	Surprise{ DATETOSECS, NEWYORK, {}, { "7/4/26abc", "1:00" }, "", 1,
		  "invalid time '1:00': expected HOUR:MINUTE:SECOND" }));

// A rule that glibc reads in part, so that daylight saving time is dropped;
// and under --strict, a time that occurs twice, which keeps mktime's count.
INSTANTIATE_TEST_SUITE_P(Settings, Surprises, testing::Values(
	Surprise{ DATETOSECS, "EST5EDT,M13.2.0,M11.1.0", {}, { "7/4/2026", "12:00:00" }, count(1783184400), 0,
		  "warning: time zone rule 'EST5EDT,M13.2.0,M11.1.0' is read only up to 'M13.2.0,M11.1.0'; its "
		  "daylight saving time is not as written",
		  true },
	Surprise{ SECSTODATE, "EST5EDT,M3.2.0,M13.1.0", {}, { "1783180800" }, "-fromtime=07/04/2026 -fromtime=12:00\n",
		  0,
		  "warning: time zone rule 'EST5EDT,M3.2.0,M13.1.0' is read only up to 'M13.1.0'; its daylight saving "
		  "time is not as written",
		  true },
	Surprise{ SECSTODATE, "UTC0:", {}, { "0" }, "-fromtime=01/01/1970 -fromtime=00:00\n", 0,
		  "warning: time zone rule 'UTC0:' is read only up to ':'; its daylight saving time is not as written", true },
	Surprise{ DATETOSECS, "EST5EDT,M13.2.0,M11.1.0", { "--strict" }, { "7/4/2026", "12:00:00" }, "", 1,
		  "time zone rule 'EST5EDT,M13.2.0,M11.1.0' is read only up to 'M13.2.0,M11.1.0'", true },
	Surprise{ DATETOSECS, NEWYORK, { "--strict" }, { "11/1/2026", "1:30:00" }, count(1793511000), 0,
		  "warning: moment '11/1/2026 1:30:00' occurs twice: printing 1793511000, the earlier, not 1793514600" },
	Surprise{ DATETOSECS, "Europe/Berlin", { "--strict" }, { "10/25/2026", "2:30:00" }, count(1792891800), 0,
		  "warning: moment '10/25/2026 2:30:00' occurs twice: printing 1792891800, the later, not 1792888200" },
	Surprise{ DATETOSECS, NEWYORK, {}, { "11/1/2026", "1:30:00" }, count(1793511000), 0, "" }));

// Messages that say what is wrong, not only where.
INSTANTIATE_TEST_SUITE_P(Messages, Surprises, testing::Values(
	Surprise{ DATETOSECS, NEWYORK, {}, {}, "", 1, "empty line; " + expected_date, false, Runs::StreamOnly },
	Surprise{ DATETOSECS, NEWYORK, {}, { "7/4/2026" }, "", 1,
		  "the time is missing after '7/4/2026'; " + expected_date, false, Runs::StreamOnly },
	Surprise{ SECSTODATE, NEWYORK, {}, { "+5" }, "", 1,
		  "invalid count of seconds '+5': a '+' before the digits is not taken" },
	Surprise{ SECSTODATE, NEWYORK, {}, { " 5" }, "", 1,
		  "invalid count of seconds ' 5': white space before the digits is not taken", false, Runs::SingleOnly },
	Surprise{ SECSTODATE, NEWYORK, {}, { "\f5" }, "", 1,
		  "invalid count of seconds '\\x0c5': white space before the digits is not taken" },
	Surprise{ SECSTODATE, NEWYORK, { "--strict" }, { "1700000000000" }, "", 1,
		  "invalid count of seconds '1700000000000': its year 55840 is not 1 to 9999" },
	Surprise{ DATETOSECS, NEWYORK, { "--strict" }, { "3/8/2026", "2:30:00" }, "", 1,
		  "moment '3/8/2026 2:30:00' does not exist in time zone 'America/New_York'" },
	Surprise{ DATETOSECS, "UTC0", { "--strict" }, { "12/31/2016", "23:59:60" }, "", 1,
		  "moment '12/31/2016 23:59:60' does not exist in time zone 'UTC0', which counts no leap seconds" }));

// Under --strict, a rule without dates past the last transition of
// posixrules, whose footer glibc follows there, and a zone with leap
// seconds, are judged by the moments that have the wanted time: each run
// prints mktime's count, as it does without --strict.
INSTANTIATE_TEST_SUITE_P(StrictJudging, Surprises, testing::Values(
	Surprise{ DATETOSECS, "CET-1CEST", { "--strict" }, { "3/14/2038", "3:0:0" }, count(2152162800), 0, "" },
	Surprise{ DATETOSECS, "GMT0BST", { "--strict" }, { "3/14/2038", "3:0:0" }, count(2152162800), 0, "" },
	Surprise{ DATETOSECS, "<+03>-3<+04>", { "--strict" }, { "3/14/2038", "3:0:0" }, count(2152162800), 0, "" },
	Surprise{ DATETOSECS, "<+00>+23:59<A-B>", { "--strict" }, { "11/1/9998", "1:0:0" }, count(253365512400), 0,
		  "warning: moment '11/1/9998 1:0:0' occurs twice: printing 253365512400, the earlier, not 253365516000" },
	Surprise{ DATETOSECS, "right/Africa/Cairo", { "--strict" }, { "10/1/1972", "2:0:0" }, count(86745601), 0,
		  "warning: moment '10/1/1972 2:0:0' occurs twice: printing 86745601, the later, not 86742001" }));

// posixrules of Antarctica/Troll, whose footer glibc follows for a rule
// without dates after 2037.
TEST(Surprises, StrictKeepsMktimesCountUnderAnotherPosixrules)
{
	if (access("/usr/share/zoneinfo/Antarctica/Troll", R_OK) != 0)
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	std::string folder = scratch_folder("troll");
	write_file(folder + "/posixrules", read_bytes("/usr/share/zoneinfo/Antarctica/Troll"));
	Surprise c{ DATETOSECS, "CET-1CEST", { "--strict" }, { "1/19/2038", "3:14:8" }, count(2147483648), 0,
		    "warning: moment '1/19/2038 3:14:8' occurs twice: printing 2147483648, the later, not 2147480048",
		    false, Runs::Both, { "TZDIR=" + folder } };
	expect_said(run(c.prog, single_run(c)), c, false);
	expect_said(run(c.prog, stream_line(c)), c, true);
}

// With TZ unset, /etc/localtime that is there but is no zone file glibc can
// read makes glibc use UTC: said, and under --strict refused; a missing
// one, as in many a container, is UTC by design, and silent.
TEST(Surprises, ABrokenEtcLocaltimeIsSaid)
{
	struct Case {
		const char *what;
		const char *link;  // a link to make, or null for a file of these bytes
		std::string bytes;
		bool said;
	} cases[] = {
		{ "an empty file", nullptr, "", true },
		{ "text", nullptr, "America/New_York\n", true },
		{ "a dangling link", "/usr/share/zoneinfo/Nowhere/Else", "", true },
		{ "no file", nullptr, "-", false },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		std::string etc = scratch_folder("etc-localtime"), localtime = etc + "/localtime";
		unlink(localtime.c_str());
		if (k.link)
			ASSERT_EQ(symlink(k.link, localtime.c_str()), 0);
		else if (k.bytes != "-")
			write_file(localtime, k.bytes);
		std::vector<std::pair<const char *, Spawn>> runs;
		for (const Surprise &c : {
			     Surprise{ DATETOSECS, nullptr, {}, { "1/1/1970", "0:0:0" }, count(0), 0, "" },
			     Surprise{ SECSTODATE, nullptr, {}, { "0" }, "-fromtime=01/01/1970 -fromtime=00:00\n", 0, "" } }) {
			runs.push_back({ c.prog, single_run(c) });
			runs.push_back({ c.prog, stream_line(c) });
			Surprise strict = c;
			strict.options = { "--strict" };
			runs.push_back({ c.prog, single_run(strict) });
			runs.push_back({ c.prog, stream_line(strict) });
		}
		EtcRuns got = run_with_etc(etc, runs);
		if (!got.why_not.empty())
			GTEST_SKIP() << got.why_not;
		for (size_t i = 0; i < got.results.size(); i++) {
			const RunResult &r = got.results[i];
			std::string name = name_of(runs[i].first);
			bool strict = i % 4 >= 2;
			SCOPED_TRACE(name + (strict ? " --strict" : "") + (i % 2 ? " -" : ""));
			if (!k.said) {
				EXPECT_EQ(r.err, "");
				EXPECT_EQ(r.status, 0);
			} else if (strict) {
				EXPECT_EQ(r.out, "");
				EXPECT_EQ(r.err, name + ": /etc/localtime is not a time zone file\n");
				EXPECT_EQ(r.status, 1);
			} else {
				EXPECT_EQ(r.err, name + ": warning: /etc/localtime is not a time zone file; using UTC\n");
				EXPECT_EQ(r.status, 0);
			}
			if (!strict || !k.said) {
				EXPECT_EQ(r.out, name == "datetosecs" ? count(0) : "-fromtime=01/01/1970 -fromtime=00:00\n");
			}
		}
	}
}

}  // namespace
