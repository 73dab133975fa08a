#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "crafted.h"
#include "harness.h"

static const char UTC[] = "UTC0";
static const char NEWYORK[] = "EST5EDT,M3.2.0,M11.1.0";

static RunResult datetosecs(const Args &args, const std::string &tz)
{
	return run(DATETOSECS, args, tz);
}

static std::string line(long long n)
{
	return "seconds since the Epoch: " + std::to_string(n) + "\n";
}

struct Count {
	const char *tz;
	Args args;
	long long want;
};

static void PrintTo(const Count &c, std::ostream *os)
{
	*os << "TZ=" << c.tz;
	for (const auto &a : c.args)
		*os << " " << shown(a);
}

class Counts : public testing::TestWithParam<Count> {};

TEST_P(Counts, PrintsTheCount)
{
	const Count &c = GetParam();
	RunResult r = datetosecs(c.args, c.tz);
	EXPECT_EQ(r.out, line(c.want));
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Utc, Counts, testing::Values(
	Count{ UTC, { "1/1/1970", "0:0:0" }, 0 },
	Count{ UTC, { "01/01/1970", "00:00:00" }, 0 },
	Count{ UTC, { "12/31/1969", "23:59:59" }, -1 },
	Count{ UTC, { "12/1/2000", "0:0:0" }, 975628800 },
	Count{ UTC, { "13/1/2000", "0:0:0" }, 978307200 },
	Count{ UTC, { "0/1/2000", "0:0:0" }, 944006400 },
	Count{ UTC, { "3/0/2000", "0:0:0" }, 951782400 },
	Count{ UTC, { "2/29/2001", "0:0:0" }, 983404800 },
	Count{ UTC, { "1/1/1970", "24:00:00" }, 86400 },
	Count{ UTC, { "1/1/1970", "0:0:60" }, 60 },
	Count{ UTC, { "11/1/1969", "0:0:0" }, -5270400 },
	Count{ UTC, { "-1/1/1970", "0:0:0" }, -5270400 },
	Count{ UTC, { "1/1/1970", " 1:2:3" }, 3723 },
	Count{ UTC, { " +1/\t+1/\n1970", "-1:+0: -0" }, -3600 },
	// -- ends the options, so that a date may begin with a dash.
	Count{ UTC, { "--", "-1/1/1970", "0:0:0" }, -5270400 },
	// Options come anywhere before --.
	Count{ UTC, { "1/1/1970", "0:0:1", "--strict" }, 1 },
	Count{ UTC, { "1/1/1970", "0:0:2147483647" }, 2147483647 },
	Count{ UTC, { "1/1/1970", "0:0:-2147483648" }, -2147483648LL },
	Count{ UTC, { "12/31/2147483647", "23:59:59" }, 67767976233532799 },
	Count{ UTC, { "1/1/-2147481748", "0:0:0" }, -67768040609740800 },
	Count{ UTC, { "-2147483647/1/1970", "0:0:0" }, -5647336533504000 },
	// Leading zeros of any count, as sscanf's %d reads them.
	Count{ UTC, { "000000000011/1/1963", "0:0:0" }, -194659200 },
	Count{ UTC, { "11/1/1963", "-000000000001:0:0" }, -194662800 },
	Count{ UTC, { "1/1/1970", "0:0:-0000000000000000000000000000002147483648" }, -2147483648LL }));

INSTANTIATE_TEST_SUITE_P(DaylightSaving, Counts, testing::Values(
	Count{ NEWYORK, { "1/1/1970", "0:0:0" }, 18000 },
	Count{ NEWYORK, { "7/4/2026", "12:00:00" }, 1783180800 },
	Count{ NEWYORK, { "3/8/2026", "1:59:59" }, 1772953199 },
	Count{ NEWYORK, { "3/8/2026", "3:00:00" }, 1772953200 },
	Count{ NEWYORK, { "11/1/2026", "2:00:00" }, 1793516400 }));

INSTANTIATE_TEST_SUITE_P(PartHourOffsets, Counts, testing::Values(
	Count{ "<+0530>-5:30", { "1/1/1970", "0:0:0" }, -19800 },
	Count{ "<+0530>-5:30", { "1/1/1970", "5:30:00" }, 0 },
	Count{ "<-0330>3:30", { "12/31/1969", "20:30:00" }, 0 },
	Count{ "<+0545>-5:45", { "1/1/1970", "5:45:00" }, 0 }));

// In a skipped or repeated hour the count is mktime's choice of the two
// readings of the clock; anything else is a fault.
TEST(ChangeOfClock, SkippedAndRepeatedHoursPrintOneOfTheirReadings)
{
	struct {
		Args args;
		long long est, edt;
	} cases[] = {
		{ { "3/8/2026", "2:30:00" }, 1772955000, 1772951400 },
		{ { "11/1/2026", "1:30:00" }, 1793514600, 1793511000 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.args[0] + " " + c.args[1]);
		RunResult r = datetosecs(c.args, NEWYORK);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.err, "");
		EXPECT_TRUE(r.out == line(c.est) || r.out == line(c.edt)) << r.out;
	}
}

class Refusals : public testing::TestWithParam<RefusedRun> {};

TEST_P(Refusals, SayWhyOnStderrAndPrintNothing)
{
	expect_refusal(DATETOSECS, GetParam());
}

static const std::string USAGE =
	"usage: datetosecs [--strict] [--] MONTH/DAY/YEAR HOUR:MINUTE:SECOND\n"
	"       datetosecs [--strict] [--blank] -\n"
	"       datetosecs --help | --version | --zone-files\n";
static const std::string TRY = "Try 'datetosecs --help' for more information.\n";
static const std::string BADDATE = "datetosecs: invalid date ";
static const std::string BADTIME = "datetosecs: invalid time ";

static const std::string TWO = "datetosecs: expected the date and the time as two arguments\n";
static const std::string MISSING = "datetosecs: missing operand\n";

// What is wrong, then where to read more.
INSTANTIATE_TEST_SUITE_P(Usage, Refusals, testing::Values(
	RefusedRun{ {}, 2, MISSING + TRY },
	RefusedRun{ { "--" }, 2, MISSING + TRY },
	RefusedRun{ { "--strict" }, 2, MISSING + TRY },
	RefusedRun{ { "1/1/1970" }, 2, TWO + TRY },
	// The moment quoted as one argument.
	RefusedRun{ { "7/4/2026 12:00:00" }, 2, TWO + TRY },
	RefusedRun{ { "--", "1/1/1970" }, 2, TWO + TRY },
	// A word that begins with an option's name is no option.
	RefusedRun{ { "--versions" }, 2, "datetosecs: unrecognized option '--versions'\n" + TRY },
	RefusedRun{ { "--bogus", "0:0:0" }, 2, "datetosecs: unrecognized option '--bogus'\n" + TRY },
	RefusedRun{ { "1/1/1970", "0:0:0", "--foo" }, 2, "datetosecs: unrecognized option '--foo'\n" + TRY },
	RefusedRun{ { "-h" }, 2, "datetosecs: invalid option -- 'h'\n" + TRY },
	RefusedRun{ { "-x1/1/1970", "0:0:0" }, 2, "datetosecs: invalid option -- 'x'\n" + TRY },
	RefusedRun{ { "--strict=yes", "-" }, 2, "datetosecs: option '--strict' doesn't allow an argument\n" + TRY },
	// --blank is for a stream, and a stream takes no other operand.
	RefusedRun{ { "--blank", "1/1/1970", "0:0:0" }, 2, "datetosecs: '--blank' needs '-'\n" + TRY },
	RefusedRun{ { "--blank" }, 2, MISSING + TRY },
	RefusedRun{ { "--blank", "-", "extra" }, 2, "datetosecs: extra operand 'extra' after '-'\n" + TRY },
	RefusedRun{ { "-", "0:0:0" }, 2, "datetosecs: extra operand '0:0:0' after '-'\n" + TRY }));

INSTANTIATE_TEST_SUITE_P(Malformed, Refusals, testing::Values(
	RefusedRun{ { "1/2", "0:0:0" }, 1,
		 BADDATE + "'1/2': expected MONTH/DAY/YEAR\n" },
	RefusedRun{ { "1 /2/1970", "0:0:0" }, 1,
		 BADDATE + "'1 /2/1970': expected MONTH/DAY/YEAR\n" },
	RefusedRun{ { "1/x/1970", "0:0:0" }, 1,
		 BADDATE + "'1/x/1970': expected MONTH/DAY/YEAR\n" },
	RefusedRun{ { "1.2/1970", "0:0:0" }, 1, BADDATE + "'1.2/1970': expected MONTH/DAY/YEAR\n" },
	RefusedRun{ { "", "0:0:0" }, 1,
		 BADDATE + "'': expected MONTH/DAY/YEAR\n" },
	RefusedRun{ { "1/1/1970", "12:00" }, 1,
		 BADTIME + "'12:00': expected HOUR:MINUTE:SECOND\n" },
	RefusedRun{ { "1/1/1970", "-" }, 1,
		 BADTIME + "'-': expected HOUR:MINUTE:SECOND\n" },
	RefusedRun{ { "--", "--help", "0:0:0" }, 1,
		 BADDATE + "'--help': expected MONTH/DAY/YEAR\n" },
	// An empty field is no 0, and each separator is the one it must be.
	RefusedRun{ { "1//1970", "0:0:0" }, 1,
		 BADDATE + "'1//1970': expected MONTH/DAY/YEAR\n" },
	RefusedRun{ { "1/1/", "0:0:0" }, 1,
		 BADDATE + "'1/1/': expected MONTH/DAY/YEAR\n" },
	RefusedRun{ { "1/1/1970", "0:0:" }, 1,
		 BADTIME + "'0:0:': expected HOUR:MINUTE:SECOND\n" },
	RefusedRun{ { "1:1:1970", "0:0:0" }, 1,
		 BADDATE + "'1:1:1970': expected MONTH/DAY/YEAR\n" },
	RefusedRun{ { "1/1/1970", "0;0;0" }, 1,
		 BADTIME + "'0;0;0': expected HOUR:MINUTE:SECOND\n" }));

INSTANTIATE_TEST_SUITE_P(OutOfRange, Refusals, testing::Values(
	RefusedRun{ { "99999999999/1/1970", "0:0:0" }, 1,
		 BADDATE + "'99999999999/1/1970': month out of range\n" },
	RefusedRun{ { "1/1/2147483648", "0:0:0" }, 1,
		 BADDATE + "'1/1/2147483648': year out of range\n" },
	RefusedRun{ { "1/1/1970", "0:-2147483649:0" }, 1,
		 BADTIME + "'0:-2147483649:0': minute out of range\n" },
	RefusedRun{ { "1/1/1970", "0:0:99999999999999999999999" }, 1,
		 BADTIME + "'0:0:99999999999999999999999': second out of range\n" },
	// Ten digits that a 32-bit count would wrap to 0.
	RefusedRun{ { "1/1/1970", "0:0:4294967296" }, 1, BADTIME + "'0:0:4294967296': second out of range\n" },
	// One past 32 bits in each field.
	RefusedRun{ { "1/2147483648/1970", "0:0:0" }, 1,
		 BADDATE + "'1/2147483648/1970': day out of range\n" },
	RefusedRun{ { "1/1/1970", "2147483648:0:0" }, 1,
		 BADTIME + "'2147483648:0:0': hour out of range\n" },
	RefusedRun{ { "1/1/1970", "0:2147483648:0" }, 1,
		 BADTIME + "'0:2147483648:0': minute out of range\n" },
	RefusedRun{ { "1/1/1970", "0:0:-2147483649" }, 1,
		 BADTIME + "'0:0:-2147483649': second out of range\n" },
	// Either would overflow when adjusted for its field.
	RefusedRun{ { "1/1/-2147481749", "0:0:0" }, 1,
		 BADDATE + "'1/1/-2147481749': year out of range\n" },
	RefusedRun{ { "-2147483648/1/1970", "0:0:0" }, 1,
		 BADDATE + "'-2147483648/1/1970': month out of range\n" },
	// The year at the very edge is no fault; the month is.
	RefusedRun{ { "-2147483648/1/-2147481748", "0:0:0" }, 1,
		 BADDATE + "'-2147483648/1/-2147481748': month out of range\n" },
	RefusedRun{ { "2147483647/1/2147483647", "0:0:0" }, 1,
		 "datetosecs: moment '2147483647/1/2147483647 0:0:0' "
		 "cannot be represented\n" }));

INSTANTIATE_TEST_SUITE_P(Quoting, Refusals, testing::Values(
	RefusedRun{ { "\x1b[2J/1/1970", "0:0:0" }, 1,
		 BADDATE + "'\\x1b[2J/1/1970': expected MONTH/DAY/YEAR\n" },
	RefusedRun{ { "1/1/1970", "it's\\\t\xc3\xa9\x7f" }, 1,
		 BADTIME + "'it\\'s\\\\\\x09\\xc3\\xa9\\x7f': "
			   "expected HOUR:MINUTE:SECOND\n" },
	RefusedRun{ { std::string(64, '7'), "0:0:0" }, 1,
		 BADDATE + "'" + std::string(64, '7') + "': month out of range\n" },
	RefusedRun{ { std::string(65, '7'), "0:0:0" }, 1,
		 BADDATE + "'" + std::string(64, '7') + "...': month out of range\n" },
	// The edges of what is escaped, and a cut before a byte above 0x7f.
	RefusedRun{ { "1/1/1970", "\x1f~\x7f" }, 1,
		 BADTIME + "'\\x1f~\\x7f': expected HOUR:MINUTE:SECOND\n" },
	RefusedRun{ { std::string(64, 'x') + "\x80", "0:0:0" }, 1,
		 BADDATE + "'" + std::string(64, 'x') + "...': expected MONTH/DAY/YEAR\n" },
	// The longest a quoted argument can grow.
	RefusedRun{ { std::string(65, '\x01'), "0:0:0" }, 1, [] {
			 std::string q;
			 for (int i = 0; i < 64; i++)
				 q += "\\x01";
			 return BADDATE + "'" + q + "...': expected MONTH/DAY/YEAR\n";
		 }() }));

// --strict refuses what the default lets through, saying what and where;
// each case is first run without it, where it converts as before.
TEST(Strict, RefusesWhatTheDefaultLetsThrough)
{
	struct {
		const char *tz;
		Args args;
		std::string why;
	} cases[] = {
		{ UTC, { "7/4/2026", "1:00:00pm" }, "invalid time '1:00:00pm': text 'pm' after the second" },
		{ UTC, { "1/2/1970abc", "0:0:0" }, "invalid date '1/2/1970abc': text 'abc' after the year" },
		{ UTC, { "1/2/1970 ", "0:0:0" }, "invalid date '1/2/1970 ': text ' ' after the year" },
		{ UTC, { "13/1/2026", "0:0:0" }, "invalid date '13/1/2026': month is not 1 to 12" },
		{ UTC, { "0/1/2026", "0:0:0" }, "invalid date '0/1/2026': month is not 1 to 12" },
		{ UTC, { "-1/1/1970", "0:0:0" }, "invalid date '-1/1/1970': month is not 1 to 12" },
		{ UTC, { "2/29/2026", "0:0:0" }, "invalid date '2/29/2026': day is not 1 to 28" },
		{ UTC, { "2/30/2024", "0:0:0" }, "invalid date '2/30/2024': day is not 1 to 29" },
		{ UTC, { "2/29/1900", "0:0:0" }, "invalid date '2/29/1900': day is not 1 to 28" },
		{ UTC, { "4/31/2026", "0:0:0" }, "invalid date '4/31/2026': day is not 1 to 30" },
		{ UTC, { "1/32/2026", "0:0:0" }, "invalid date '1/32/2026': day is not 1 to 31" },
		{ UTC, { "3/0/2026", "0:0:0" }, "invalid date '3/0/2026': day is not 1 to 31" },
		{ UTC, { "1/1/2026", "24:00:00" }, "invalid time '24:00:00': hour is not 0 to 23" },
		{ UTC, { "1/1/2026", "-1:00:00" }, "invalid time '-1:00:00': hour is not 0 to 23" },
		{ UTC, { "1/1/2026", "0:60:0" }, "invalid time '0:60:0': minute is not 0 to 59" },
		{ UTC, { "1/1/2026", "0:0:61" }, "invalid time '0:0:61': second is not 0 to 60" },
		{ UTC, { "1/1/2026", "0:-1:0" }, "invalid time '0:-1:0': minute is not 0 to 59" },
		{ UTC, { "1/1/2026", "0:0:-1" }, "invalid time '0:0:-1': second is not 0 to 60" },
		{ UTC, { "7/4/26", "12:00:00" }, "invalid date '7/4/26': year has fewer than four digits" },
		{ UTC, { "1/1/70", "0:0:0" }, "invalid date '1/1/70': year has fewer than four digits" },
		{ UTC, { "1/1/+999", "0:0:0" }, "invalid date '1/1/+999': year has fewer than four digits" },
		{ UTC, { "1/1/0", "0:0:0" }, "invalid date '1/1/0': year has fewer than four digits" },
		{ UTC, { "1/1/0000", "0:0:0" }, "invalid date '1/1/0000': year is not 1 to 9999" },
		{ UTC, { "1/1/-0005", "0:0:0" }, "invalid date '1/1/-0005': year is not 1 to 9999" },
		{ UTC, { "1/1/10000", "0:0:0" }, "invalid date '1/1/10000': year is not 1 to 9999" },
		{ UTC, { "1/1/2147483647", "0:0:0" }, "invalid date '1/1/2147483647': year is not 1 to 9999" },
		{ UTC, { "7/4/2026", "1:00:00", "PM" }, "extra operand 'PM'" },
		// A leap second POSIX allows for, which this zone has not.
		{ UTC, { "12/31/2016", "23:59:60" },
		  "moment '12/31/2016 23:59:60' does not exist in time zone 'UTC0', which counts no leap seconds" },
		{ NEWYORK, { "3/8/2026", "2:30:00" }, "moment '3/8/2026 2:30:00' does not exist in time zone '" + std::string(NEWYORK) + "'" },
		{ NEWYORK, { "3/8/2026", "2:00:00" }, "moment '3/8/2026 2:00:00' does not exist in time zone '" + std::string(NEWYORK) + "'" },
		{ NEWYORK, { "3/8/2026", "2:59:59" }, "moment '3/8/2026 2:59:59' does not exist in time zone '" + std::string(NEWYORK) + "'" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.args[0] + " " + c.args[1]);
		RunResult lenient = datetosecs(c.args, c.tz);
		EXPECT_EQ(lenient.status, 0);
		EXPECT_NE(lenient.out, "");
		Args strict = c.args;
		strict.insert(strict.begin(), "--strict");
		RunResult r = datetosecs(strict, c.tz);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, "datetosecs: " + c.why + "\n");
		EXPECT_EQ(r.status, 1);
	}
}

// What the default would print, --strict prints too where nothing is
// amiss: white space, signs and zeros before a number, a year as written,
// the edges of each range, and either reading of a repeated hour, which
// stays mktime's, with a warning that names both.
TEST(Strict, TakesWhatIsRight)
{
	struct {
		const char *tz;
		Args args;
		std::string err = "";
	} cases[] = {
		{ UTC, { "2/29/2024", "23:59:59" } }, { UTC, { " +01/\t1/ 1970", " 0:0:00" } },
		{ UTC, { "7/4/0026", "0:0:0" } },     { UTC, { "12/31/9999", "0:0:0" } },
		{ UTC, { "1/1/0001", "0:0:0" } },     { UTC, { "1/1/+01000", "0:0:0" } },
		{ UTC, { "4/30/2026", "0:59:59" } },
		{ NEWYORK, { "11/1/2026", "1:30:00" },
		  "datetosecs: warning: moment '11/1/2026 1:30:00' occurs twice: printing 1793511000, the earlier, not "
		  "1793514600\n" },
		{ NEWYORK, { "3/8/2026", "3:00:00" } }, { NEWYORK, { "3/8/2026", "1:59:59" } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.args[0] + " " + c.args[1]);
		RunResult lenient = datetosecs(c.args, c.tz);
		Args strict = c.args;
		strict.push_back("--strict");
		RunResult r = datetosecs(strict, c.tz);
		EXPECT_EQ(r.out, lenient.out);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.status, 0);
	}
}

// A leap second where the zone has one; and seconds skipped where an
// offset changed by less than a minute, as Amsterdam's did in 1937, from
// 0:19:32 to 0:20 east of UTC.
TEST(Strict, TheSecondsOfTheZone)
{
	if (access("/usr/share/zoneinfo/right/UTC", R_OK) != 0 || access("/usr/share/zoneinfo/Europe/Amsterdam", R_OK) != 0)
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	RunResult r = datetosecs({ "--strict", "12/31/2016", "23:59:60" }, "right/UTC");
	EXPECT_EQ(r.out, line(1483228826));
	EXPECT_EQ(r.status, 0);
	r = datetosecs({ "--strict", "7/1/1937", "0:0:27" }, "Europe/Amsterdam");
	EXPECT_EQ(r.err, "datetosecs: moment '7/1/1937 0:0:27' does not exist in time zone 'Europe/Amsterdam'\n");
	EXPECT_EQ(r.status, 1);
	r = datetosecs({ "--strict", "7/1/1937", "0:0:28" }, "Europe/Amsterdam");
	EXPECT_EQ(r.out, line(-1025745572));
	EXPECT_EQ(r.status, 0);
}

// Seconds skipped within one minute, by an offset that grew by 28 of them
// at 1:46:30: mktime moves 1:46:30 to 1:46:58, the same minute.
TEST(Strict, SecondsSkippedWithinAMinute)
{
	std::string path = scratch_folder("seconds") + "/zone";
	write_file(path, crafted_tzif({ 999999990 }, { 1 }, { { 0, false }, { 28, false } }, ""));
	RunResult r = datetosecs({ "--strict", "9/9/2001", "1:46:30" }, path);
	EXPECT_EQ(r.err, "datetosecs: moment '9/9/2001 1:46:30' does not exist in time zone '" + path + "'\n");
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(datetosecs({ "--strict", "9/9/2001", "1:46:29" }, path).out, line(999999989));
	EXPECT_EQ(datetosecs({ "--strict", "9/9/2001", "1:46:58" }, path).out, line(999999990));
}

// A short span between two far-apart offsets: mktime goes back and forth
// between the outer two and never settles in it, yet its first second
// exists, in a single run and in a stream alike.
TEST(Strict, ATimeOfAShortSpanExists)
{
	std::string path = scratch_folder("short-span") + "/zone";
	write_file(path, crafted_tzif({ 1713825276, 1713831289 }, { 1, 2 },
				      { { -19800, false }, { -5823, false }, { 19800, false } }, ""));
	RunResult r = datetosecs({ "--strict", "4/22/2024", "20:57:33" }, path);
	EXPECT_EQ(r.out, line(1713825276));
	EXPECT_EQ(r.err, "");
	Spawn how;
	how.args = { "--strict", "-" };
	how.tz = path.c_str();
	how.input = "4/22/2024 20:57:33\n";
	EXPECT_EQ(run(DATETOSECS, how).out, line(1713825276));
	// Without --strict, mktime's own answer stands.
	EXPECT_EQ(datetosecs({ "4/22/2024", "20:57:33" }, path).out, line(1713839253));
}

// Operands after the two are ignored, but not silently; where the two are
// refused, the refusal is the one message.
TEST(ExtraOperands, AreIgnoredWithAWarning)
{
	for (const Args &args : { Args{ "1/1/1970", "0:0:1", "third" }, Args{ "--", "1/1/1970", "0:0:1", "-" } }) {
		RunResult r = datetosecs(args, UTC);
		EXPECT_EQ(r.out, line(1));
		EXPECT_EQ(r.err, "datetosecs: warning: extra operand '" + args.back() + "' ignored\n");
		EXPECT_EQ(r.status, 0);
	}
	for (const Args &args : { Args{ "1/1", "0:0:1", "third" }, Args{ "--strict", "1/1/1970", "0:0", "third" } }) {
		RunResult r = datetosecs(args, UTC);
		EXPECT_EQ(r.err.find("third"), std::string::npos) << r.err;
		EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
		EXPECT_EQ(r.status, 1);
	}
}

TEST(Output, FailedWriteIsAnError)
{
	expect_write_errors(DATETOSECS, "datetosecs",
			    { { "1/1/1970", "0:0:0" }, { "--help" }, { "--version" } });
}

TEST(Options, HelpStartsWithTheUsageLine)
{
	expect_help(DATETOSECS, USAGE, "1/1/1970", "seconds since the Epoch: N");
}

TEST(Options, VersionIsTheProjectVersion)
{
	expect_version(DATETOSECS, "datetosecs");
}
