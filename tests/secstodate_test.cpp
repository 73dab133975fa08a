#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

static const char UTC[] = "UTC0";
static const char NEWYORK[] = "EST5EDT,M3.2.0,M11.1.0";

static Result secstodate(const Args &args, const std::string &tz)
{
	return run(SECSTODATE, args, tz);
}

struct Moment {
	const char *tz;
	Args args;
	const char *want;
};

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
	Result r = secstodate(c.args, c.tz);
	EXPECT_EQ(r.out, std::string(c.want) + "\n");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Utc, Moments, testing::Values(
	Moment{ UTC, { "0" }, "-fromtime=01/01/1970 -fromtime=00:00" },
	Moment{ UTC, { "59" }, "-fromtime=01/01/1970 -fromtime=00:00" },
	Moment{ UTC, { "60" }, "-fromtime=01/01/1970 -fromtime=00:01" },
	Moment{ UTC, { "0abc" }, "-fromtime=01/01/1970 -fromtime=00:00" },
	Moment{ UTC, { "60", "second" }, "-fromtime=01/01/1970 -fromtime=00:01" },
	Moment{ UTC, { "000000000000000000000000000000086399" },
		"-fromtime=01/01/1970 -fromtime=23:59" },
	Moment{ UTC, { "951868799" }, "-fromtime=02/29/2000 -fromtime=23:59" },
	Moment{ UTC, { "1783180800" }, "-fromtime=07/04/2026 -fromtime=16:00" },
	Moment{ UTC, { "67767976233532799" },
		"-fromtime=12/31/2147483647 -fromtime=23:59" }));

INSTANTIATE_TEST_SUITE_P(LocalZones, Moments, testing::Values(
	Moment{ "<+01>-1", { "0" }, "-fromtime=01/01/1970 -fromtime=01:00" },
	Moment{ "<+0545>-5:45", { "0" }, "-fromtime=01/01/1970 -fromtime=05:45" },
	Moment{ NEWYORK, { "0" }, "-fromtime=12/31/1969 -fromtime=19:00" },
	Moment{ NEWYORK, { "1772953199" }, "-fromtime=03/08/2026 -fromtime=01:59" },
	Moment{ NEWYORK, { "1772953200" }, "-fromtime=03/08/2026 -fromtime=03:00" },
	Moment{ NEWYORK, { "1793512799" }, "-fromtime=11/01/2026 -fromtime=01:59" },
	Moment{ NEWYORK, { "1793512800" }, "-fromtime=11/01/2026 -fromtime=01:00" }));

class Refusals : public testing::TestWithParam<Refusal> {};

TEST_P(Refusals, SayWhyOnStderrAndPrintNothing)
{
	expect_refusal(SECSTODATE, GetParam());
}

static const std::string BAD = "secstodate: invalid count of seconds ";
static const std::string DIGITS = ": expected decimal digits\n";
static const std::string RANGE = ": out of range\n";

INSTANTIATE_TEST_SUITE_P(Usage, Refusals, testing::Values(
	Refusal{ {}, 2, "usage: secstodate SECONDS\n" }));

INSTANTIATE_TEST_SUITE_P(Malformed, Refusals, testing::Values(
	Refusal{ { "" }, 1, BAD + "''" + DIGITS },
	Refusal{ { " 1" }, 1, BAD + "' 1'" + DIGITS },
	Refusal{ { "+1" }, 1, BAD + "'+1'" + DIGITS },
	Refusal{ { "abc" }, 1, BAD + "'abc'" + DIGITS },
	Refusal{ { "--bogus" }, 1,
		 BAD + "'--bogus': counts before the Epoch are not accepted\n" },
	Refusal{ { "-1" }, 1,
		 BAD + "'-1': counts before the Epoch are not accepted\n" }));

INSTANTIATE_TEST_SUITE_P(OutOfRange, Refusals, testing::Values(
	// Past time_t, where the conversion would wrap to 0.
	Refusal{ { "18446744073709551616" }, 1, BAD + "'18446744073709551616'" + RANGE },
	Refusal{ { "9223372036854775808" }, 1, BAD + "'9223372036854775808'" + RANGE },
	// In time_t, but the year does not fit the conversion.
	Refusal{ { "9223372036854775807" }, 1, BAD + "'9223372036854775807'" + RANGE },
	// The year fits the conversion, but printing it would overflow.
	Refusal{ { "67767976233532800" }, 1, BAD + "'67767976233532800'" + RANGE },
	Refusal{ { "67768036191676799" }, 1, BAD + "'67768036191676799'" + RANGE }));

INSTANTIATE_TEST_SUITE_P(Quoting, Refusals, testing::Values(
	Refusal{ { "\x1b]0;owned\x07" }, 1, BAD + "'\\x1b]0;owned\\x07'" + DIGITS },
	Refusal{ { std::string(65, '9') }, 1,
		 BAD + "'" + std::string(64, '9') + "...'" + RANGE },
	// The longest a quoted argument can grow.
	Refusal{ { std::string(65, '\xff') }, 1, [] {
			 std::string q;
			 for (int i = 0; i < 64; i++)
				 q += "\\xff";
			 return BAD + "'" + q + "...'" + DIGITS;
		 }() }));

TEST(Output, FailedWriteIsAnError)
{
	expect_write_errors(SECSTODATE, "secstodate",
			    { { "0" }, { "--help" }, { "--version" } });
}

TEST(Options, HelpStartsWithTheUsageLine)
{
	expect_help(SECSTODATE, "usage: secstodate SECONDS\n", "0");
}

TEST(Options, VersionIsTheProjectVersion)
{
	expect_version(SECSTODATE, "secstodate");
}
