// The calendar arithmetic against glibc's gmtime_r, across every year that
// fits an int, and at the dates where calendars go wrong.
#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "ground/calendar.h"
#include "oracle.h"

using namespace epochconv;

namespace {

// Checks t in both directions: the civil fields and day of the year against gmtime_r's, then those
// fields back to t, so an error that both conversions share still shows.
void expect_as_gmtime(std::int64_t t)
{
	std::time_t x = static_cast<std::time_t>(t);
	std::tm utc;
	ASSERT_NE(gmtime_r(&x, &utc), nullptr) << t;
	Civil c = civil_from_seconds(t);
	ASSERT_EQ(c, civil_of(utc)) << t;
	YearDay in_year = year_day_of(t);
	ASSERT_EQ(std::vector<std::int64_t>({ in_year.year, in_year.days_in, in_year.leap }),
		  std::vector<std::int64_t>({ c.year, utc.tm_yday, is_leap_year(c.year) }))
		<< t;
	ASSERT_EQ(seconds_from_civil(c.year, utc.tm_yday, c.hour, c.minute, c.second), t);
	// Floored, as t may be negative: -1 belongs to day -1, where plain division would give day 0.
	ASSERT_EQ(days_from_civil(c.year, c.month, c.day), floor_div(t, seconds_per_day));
}

}  // namespace

TEST(Calendar, AgreesWithGmtime)
{
	// Leap days, century years, the Epoch, and the ends of an int's years.
	for (std::int64_t t : { 0LL, -1LL, 951782400LL, 951868800LL, -11670912000LL, 4107542400LL,
				-62135596800LL, -62167219200LL, -62198755200LL, 67767976233532799LL,
				-67768040609740800LL })
		expect_as_gmtime(t);
	std::mt19937_64 random(20261218);
	// 2^36 seconds is about 2,177 years either side of the Epoch; draws from the far range alone
	// would hardly ever land there.
	std::uniform_int_distribution<std::int64_t> near(-1LL << 36, 1LL << 36), far(-67768040609740800LL,
										     67767976233532799LL);
	for (int i = 0; i < 100000; i++) {
		expect_as_gmtime(near(random));
		expect_as_gmtime(far(random));
	}
}

TEST(Calendar, FieldsCarryIntoTheNextUnit)
{
	std::int64_t day = days_from_civil(2026, 7, 4);
	// Days of the year count from 0, so in 2026, with 365 days, day 365 is January 1 of 2027 and
	// day 366 January 2.
	EXPECT_EQ(seconds_from_civil(2026, 366, 0, 0, 0), days_from_civil(2027, 1, 2) * seconds_per_day);
	EXPECT_EQ(seconds_from_civil(2026, -1, 0, 0, 0), days_from_civil(2025, 12, 31) * seconds_per_day);
	// 24 hours less 60 minutes plus 3600 seconds is 24 hours, the next midnight.
	EXPECT_EQ(seconds_from_civil(2026, day - days_from_civil(2026, 1, 1), 24, -60, 3600),
		  (day + 1) * seconds_per_day);
	EXPECT_EQ(floor_div(-1, 86400), -1);
	EXPECT_EQ(floor_mod(-1, 60), 59);
	EXPECT_EQ(floor_div(86400, 86400), 1);
	// An exact negative multiple must not be rounded down once more, to -2.
	EXPECT_EQ(floor_div(-86400, 86400), -1);
	EXPECT_EQ(start_of_year(1970), 0);
	EXPECT_TRUE(is_leap_year(2000) && is_leap_year(-4) && !is_leap_year(1900) && !is_leap_year(2026));
}
