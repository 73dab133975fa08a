/*
 * Runs the secstodate program with chosen arguments and a chosen TZ, then compares its standard
 * output, its messages and its exit status with exact expected text. Two parameterized suites hold
 * most cases: one for counts that convert, where the message stream must stay empty, and one for
 * runs that are refused. Plain tests cover what needs more than one run or a shared check:
 * --strict, extra operands, failed writes, help and version. Boundary counts come in neighbouring
 * pairs, often split between the two suites, so a limit that moves by one second fails a case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

// These are POSIX TZ strings, which spell out the offset and the rule, so the expected times don't
// hang on the installed zone files. The offset counts hours west of UTC: EST5 is five hours
// behind, and "<+01>-1" below is one hour ahead.
static const char UTC[] = "UTC0";
static const char NEWYORK[] = "EST5EDT,M3.2.0,M11.1.0";

static RunResult secstodate(const Args &args, const std::string &tz)
{
	return run(SECSTODATE, args, tz);
}

struct Moment {
	const char *tz;
	Args args;
	// The expected line without its newline, which the test body adds.
	const char *want;
};

// GoogleTest finds this by argument-dependent lookup when it describes a failing case, so it must
// stay in the namespace of Moment. Without it the case would print as raw bytes.
static void PrintTo(const Moment &c, std::ostream *os)
{
	*os << "TZ=" << c.tz;
	for (const auto &a : c.args)
		*os << " " << shown(a);
}

class Moments : public testing::TestWithParam<Moment> {};

TEST_P(Moments, PrintTheLocalOptionLine)
{
	const Moment &c = GetParam();
	RunResult r = secstodate(c.args, c.tz);
	EXPECT_EQ(r.out, std::string(c.want) + "\n");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
}

// Seconds are dropped, not rounded: 59 still prints 00:00 and 60 prints 00:01. The zero-padded
// 86399 has more digits than a 64-bit number can need, so length alone must not refuse a count.
// 67767976233532799 is the last second of year 2147483647; one second more is among the refusals
// under OutOfRange.
INSTANTIATE_TEST_SUITE_P(Utc, Moments, testing::Values(
	Moment{ UTC, { "0" }, "-fromtime=01/01/1970 -fromtime=00:00" },
	Moment{ UTC, { "59" }, "-fromtime=01/01/1970 -fromtime=00:00" },
	Moment{ UTC, { "60" }, "-fromtime=01/01/1970 -fromtime=00:01" },
	Moment{ UTC, { "000000000000000000000000000000086399" },
		"-fromtime=01/01/1970 -fromtime=23:59" },
	Moment{ UTC, { "951868799" }, "-fromtime=02/29/2000 -fromtime=23:59" },
	Moment{ UTC, { "1783180800" }, "-fromtime=07/04/2026 -fromtime=16:00" },
	Moment{ UTC, { "67767976233532799" },
		"-fromtime=12/31/2147483647 -fromtime=23:59" },
	Moment{ UTC, { "--", "60" }, "-fromtime=01/01/1970 -fromtime=00:01" }));

// Either side of 2^31 and far past 2100, where a conversion in 32 bits
// would wrap.
INSTANTIATE_TEST_SUITE_P(Past2038, Moments, testing::Values(
	Moment{ UTC, { "2147483647" }, "-fromtime=01/19/2038 -fromtime=03:14" },
	Moment{ UTC, { "2147483648" }, "-fromtime=01/19/2038 -fromtime=03:14" },
	Moment{ UTC, { "4102444800" }, "-fromtime=01/01/2100 -fromtime=00:00" },
	Moment{ UTC, { "4294967296" }, "-fromtime=02/07/2106 -fromtime=06:28" },
	Moment{ UTC, { "253402300799" }, "-fromtime=12/31/9999 -fromtime=23:59" },
	Moment{ NEWYORK, { "4102444800" }, "-fromtime=12/31/2099 -fromtime=19:00" }));

// Counts before the Epoch, cut to the minute towards the past.
INSTANTIATE_TEST_SUITE_P(BeforeTheEpoch, Moments, testing::Values(
	Moment{ UTC, { "-1" }, "-fromtime=12/31/1969 -fromtime=23:59" },
	Moment{ UTC, { "-60" }, "-fromtime=12/31/1969 -fromtime=23:59" },
	Moment{ UTC, { "-61" }, "-fromtime=12/31/1969 -fromtime=23:58" },
	Moment{ UTC, { "-0" }, "-fromtime=01/01/1970 -fromtime=00:00" },
	Moment{ UTC, { "-2147483649" }, "-fromtime=12/13/1901 -fromtime=20:45" },
	Moment{ UTC, { "-62135596800" }, "-fromtime=01/01/1 -fromtime=00:00" },
	Moment{ UTC, { "-62198755200" }, "-fromtime=01/01/-1 -fromtime=00:00" },
	Moment{ UTC, { "-67768040609740800" },
		"-fromtime=01/01/-2147481748 -fromtime=00:00" },
	Moment{ "<+01>-1", { "-3600" }, "-fromtime=01/01/1970 -fromtime=00:00" }));

// The last four cases stand on either side of New York's clock changes. At 1772953200 the clock
// skips from 01:59 to 03:00; at 1793512800 it falls back from 01:59 to 01:00, so the hour after
// 01:00 is printed for two different stretches of counts.
INSTANTIATE_TEST_SUITE_P(LocalZones, Moments, testing::Values(
	Moment{ "<+01>-1", { "0" }, "-fromtime=01/01/1970 -fromtime=01:00" },
	Moment{ "<+0545>-5:45", { "0" }, "-fromtime=01/01/1970 -fromtime=05:45" },
	Moment{ NEWYORK, { "0" }, "-fromtime=12/31/1969 -fromtime=19:00" },
	Moment{ NEWYORK, { "1772953199" }, "-fromtime=03/08/2026 -fromtime=01:59" },
	Moment{ NEWYORK, { "1772953200" }, "-fromtime=03/08/2026 -fromtime=03:00" },
	Moment{ NEWYORK, { "1793512799" }, "-fromtime=11/01/2026 -fromtime=01:59" },
	Moment{ NEWYORK, { "1793512800" }, "-fromtime=11/01/2026 -fromtime=01:00" }));

class Refusals : public testing::TestWithParam<RefusedRun> {};

TEST_P(Refusals, SayWhyOnStderrAndPrintNothing)
{
	expect_refusal(SECSTODATE, GetParam());
}

// A refused count is reported as this prefix, the quoted argument, then a reason. The reasons
// below carry their own colon and newline, so a case is built by joining the three.
static const std::string BAD = "secstodate: invalid count of seconds ";
static const std::string DIGITS = ": expected decimal digits\n";
static const std::string BLANK = ": white space before the digits is not taken\n";
static const std::string RANGE = ": out of range\n";

static const std::string USAGE = "usage: secstodate [--strict] [--] SECONDS\n"
				 "       secstodate [--strict] [--blank] -\n"
				 "       secstodate --help | --version | --zone-files\n";
// Ends the usage errors, those with status 2. A count that is refused gives status 1 and goes
// without this line.
static const std::string TRY = "Try 'secstodate --help' for more information.\n";
static const std::string MISSING = "secstodate: missing operand\n";

// What is wrong, then where to read more.
INSTANTIATE_TEST_SUITE_P(Usage, Refusals, testing::Values(
	RefusedRun{ {}, 2, MISSING + TRY },
	RefusedRun{ { "--" }, 2, MISSING + TRY },
	RefusedRun{ { "--blank", "0" }, 2, "secstodate: '--blank' needs '-'\n" + TRY },
	RefusedRun{ { "--bogus" }, 2, "secstodate: unrecognized option '--bogus'\n" + TRY },
	RefusedRun{ { "--versions" }, 2, "secstodate: unrecognized option '--versions'\n" + TRY },
	RefusedRun{ { "-h" }, 2, "secstodate: invalid option -- 'h'\n" + TRY },
	RefusedRun{ { "-x" }, 2, "secstodate: invalid option -- 'x'\n" + TRY },
	RefusedRun{ { "-", "5" }, 2, "secstodate: extra operand '5' after '-'\n" + TRY }));

// A blank or a sign gets its own reason only where a digit follows it: '+1' is told about the '+',
// while '+ ' and '-+' just lack digits. '/' and ':' are the ASCII neighbours of '0' and '9', so
// they catch a digit test that is off by one. After "--", even '--help' is read as a count.
INSTANTIATE_TEST_SUITE_P(Malformed, Refusals, testing::Values(
	RefusedRun{ { "" }, 1, BAD + "''" + DIGITS },
	RefusedRun{ { " 1" }, 1, BAD + "' 1'" + BLANK },
	RefusedRun{ { "+1" }, 1, BAD + "'+1': a '+' before the digits is not taken\n" },
	RefusedRun{ { "abc" }, 1, BAD + "'abc'" + DIGITS },
	RefusedRun{ { "- 1" }, 1, BAD + "'- 1'" + BLANK },
	RefusedRun{ { "-\t1" }, 1, BAD + "'-\\x091'" + BLANK },
	RefusedRun{ { "--", "--1" }, 1, BAD + "'--1': a '-' before the digits is not taken\n" },
	RefusedRun{ { "-+" }, 1, BAD + "'-+'" + DIGITS },
	RefusedRun{ { "+ " }, 1, BAD + "'+ '" + DIGITS },
	RefusedRun{ { "/1" }, 1, BAD + "'/1'" + DIGITS },
	RefusedRun{ { ":1" }, 1, BAD + "':1'" + DIGITS },
	RefusedRun{ { "--", "--help" }, 1, BAD + "'--help'" + DIGITS },
	RefusedRun{ { "--", "-h" }, 1, BAD + "'-h'" + DIGITS }));

// 18446744073709551616 is 2^64 and 9223372036854775808 is 2^63, one past the largest signed 64-bit
// value. 67767976233532800 and -67768040609740801 each lie one second beyond a count that the
// Moments suite accepts.
INSTANTIATE_TEST_SUITE_P(OutOfRange, Refusals, testing::Values(
	// Past time_t, where the conversion would wrap to 0.
	RefusedRun{ { "18446744073709551616" }, 1, BAD + "'18446744073709551616'" + RANGE },
	RefusedRun{ { "9223372036854775808" }, 1, BAD + "'9223372036854775808'" + RANGE },
	// In time_t, but the year does not fit the conversion.
	RefusedRun{ { "9223372036854775807" }, 1, BAD + "'9223372036854775807'" + RANGE },
	// The year fits the conversion, but printing it would overflow.
	RefusedRun{ { "67767976233532800" }, 1, BAD + "'67767976233532800'" + RANGE },
	RefusedRun{ { "67768036191676799" }, 1, BAD + "'67768036191676799'" + RANGE },
	// Before the earliest year that fits.
	RefusedRun{ { "-67768040609740801" }, 1, BAD + "'-67768040609740801'" + RANGE },
	RefusedRun{ { "-9223372036854775808" }, 1, BAD + "'-9223372036854775808'" + RANGE },
	RefusedRun{ { "-9223372036854775809" }, 1, BAD + "'-9223372036854775809'" + RANGE }));

// Control bytes, DEL and bytes above it appear as \x and two hex digits; a backslash or a quote
// gets a backslash before it. The cut counts bytes of the argument, not of the quoted text: 64 are
// kept, then "..." stands for the rest.
INSTANTIATE_TEST_SUITE_P(Quoting, Refusals, testing::Values(
	RefusedRun{ { "\x1b]0;owned\x07" }, 1, BAD + "'\\x1b]0;owned\\x07'" + DIGITS },
	// The edges of what is escaped, and a cut before a byte above 0x7f.
	RefusedRun{ { "\x1f~\x7f\\'" }, 1, BAD + "'\\x1f~\\x7f\\\\\\''" + DIGITS },
	RefusedRun{ { std::string(64, 'x') + "\xc3\xa9" }, 1,
		 BAD + "'" + std::string(64, 'x') + "...'" + DIGITS },
	RefusedRun{ { std::string(65, '9') }, 1,
		 BAD + "'" + std::string(64, '9') + "...'" + RANGE },
	// The longest a quoted argument can grow.
	RefusedRun{ { std::string(65, '\xff') }, 1, [] {
			 std::string q;
			 // Each of the 64 bytes kept becomes four characters, 256 in all; the 65th shows only
			 // as the dots.
			 for (int i = 0; i < 64; i++)
				 q += "\\xff";
			 return BAD + "'" + q + "...'" + DIGITS;
		 }() }));

// --strict refuses text after the digits, and a count whose local year
// the line's form does not hold, such as one in milliseconds; each case is
// first run without it, where it converts as before.
TEST(Strict, RefusesWhatTheDefaultLetsThrough)
{
	// The year judged is the local one. New York is five hours behind in January, so its year
	// 10000 starts 18000 seconds after UTC's, at 253402318800 instead of 253402300800. One second
	// before year 1 is year 0.
	struct {
		const char *tz;
		std::string count, why;
	} cases[] = {
		{ UTC, "17831808OO", "text 'OO' after the digits" },
		{ UTC, "0abc", "text 'abc' after the digits" },
		{ UTC, "60 ", "text ' ' after the digits" },
		{ UTC, "1700000000000", "its year 55840 is not 1 to 9999" },
		{ UTC, "-62135596801", "its year 0 is not 1 to 9999" },
		{ UTC, "253402300800", "its year 10000 is not 1 to 9999" },
		{ NEWYORK, "253402318800", "its year 10000 is not 1 to 9999" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.count);
		EXPECT_EQ(secstodate({ c.count }, c.tz).status, 0);
		RunResult r = secstodate({ "--strict", c.count }, c.tz);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, "secstodate: invalid count of seconds '" + c.count + "': " + c.why + "\n");
		EXPECT_EQ(r.status, 1);
	}
	for (const std::string count : { "0", "-62135596800", "253402300799", "-1", "0000000000000000000001783180800" }) {
		// The option follows the count here and precedes it above, so both orders must work. The
		// output is compared with a run without the option, as --strict may refuse a count but not
		// change what is printed.
		RunResult r = secstodate({ count, "--strict" }, UTC);
		EXPECT_EQ(r.out, secstodate({ count }, UTC).out) << count;
		EXPECT_EQ(r.status, 0) << count;
	}
	// In UTC this moment is already in year 10000; it passes because New York still has 9999.
	EXPECT_EQ(secstodate({ "--strict", "253402318799" }, NEWYORK).out, "-fromtime=12/31/9999 -fromtime=23:59\n");
	// An operand past the count, refused as a typo of its own.
	RunResult r = secstodate({ "--strict", "1783180800", "000" }, UTC);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "secstodate: extra operand '000'\n");
	// Status 1 and no pointer to the help, unlike the extra operand after '-', which is a usage
	// error with status 2.
	EXPECT_EQ(r.status, 1);
}

// Operands after the first are ignored, but not
// silently: xargs without -n 1 would lose them.
TEST(ExtraOperands, AreIgnoredWithAWarning)
{
	RunResult r = secstodate({ "0", "86400", "172800" }, UTC);
	EXPECT_EQ(r.out, "-fromtime=01/01/1970 -fromtime=00:00\n");
	// Two operands are left over, but the one warning names just the first of them.
	EXPECT_EQ(r.err, "secstodate: warning: extra operand '86400' ignored\n");
	EXPECT_EQ(r.status, 0);
	// Where the count is refused, the refusal is the one message.
	r = secstodate({ "soon", "86400" }, UTC);
	EXPECT_EQ(r.err, "secstodate: invalid count of seconds 'soon': expected decimal digits\n");
	EXPECT_EQ(r.status, 1);
}

TEST(Output, FailedWriteIsAnError)
{
	// The date line, the help and the version are tried separately, so that a lost write is
	// noticed for each kind of output.
	expect_write_errors(SECSTODATE, "secstodate",
			    { { "0" }, { "--help" }, { "--version" } });
}

TEST(Options, HelpStartsWithTheUsageLine)
{
	expect_help(SECSTODATE, USAGE, "0", "-fromtime=MM/DD/YYYY -fromtime=HH:MM");
}

TEST(Options, VersionIsTheProjectVersion)
{
	expect_version(SECSTODATE, "secstodate");
}
