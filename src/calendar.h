// Arithmetic of the proleptic Gregorian calendar on 64-bit counts: days
// and seconds since 1970-01-01, and the civil date and time they name.
#pragma once

#include <cstdint>

namespace epochconv {

inline constexpr std::int64_t seconds_per_day = 86400;
// The calendar repeats itself, weekdays included, every 400 years.
inline constexpr std::int64_t days_per_400_years = 146097;

// Division rounded towards minus infinity, for counts before the Epoch.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
	std::int64_t q = a / b;
	return q - ((a % b != 0) && ((a < 0) != (b < 0)));
}

constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b)
{
	return a - floor_div(a, b) * b;
}

constexpr bool is_leap_year(std::int64_t year)
{
	return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Near the Epoch, within a million years or so, the arithmetic below is
// done in unsigned numbers, counted from a March 1 this many eras before,
// as a stream does for each line; farther out, in signed ones.
inline constexpr std::uint32_t eras_before = 4000;
inline constexpr std::uint64_t days_before = 719468 + std::uint64_t{ eras_before } * days_per_400_years;
inline constexpr std::int64_t near_epoch = std::int64_t{ 1 } << 45;  // in seconds

// Days from 1970-01-01 to year-month-day, month 1 to 12.  Howard Hinnant's
// days_from_civil, which he placed in the public domain: the year is
// counted from March, so that the leap day comes last, in eras of 400
// years.  Exact for any year within about 2^50.
constexpr std::int64_t days_from_civil(std::int64_t year, int month, int day)
{
	std::int64_t y = year - (month <= 2);
	if (y > -1000000 && y < 1000000 && day >= 1 && day <= 31) {
		auto shifted = static_cast<std::uint32_t>(y + 400 * eras_before);
		std::uint32_t era = shifted / 400, year_of_era = shifted - era * 400;
		auto day_of_year = static_cast<std::uint32_t>((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1);
		std::uint32_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
		return (static_cast<std::int64_t>(era) - eras_before) * days_per_400_years + day_of_era - 719468;
	}
	std::int64_t era = floor_div(y, 400);
	std::int64_t year_of_era = y - era * 400;
	std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
	std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
	return era * days_per_400_years + day_of_era - 719468;
}

struct CivilDay {
	std::int64_t year;
	int month;  // 1 to 12
	int day;    // 1 to 31
	int yday;   // days since the first of January, 0 to 365
};

// The date `days` after 1970-01-01: Hinnant's civil_from_days, also in
// the public domain, the inverse of days_from_civil.
constexpr CivilDay civil_from_days(std::int64_t days)
{
	std::int64_t z = days + 719468;
	std::int64_t era = floor_div(z, days_per_400_years);
	auto day_of_era = static_cast<int>(z - era * days_per_400_years);
	int year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
	int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
	int shifted_month = (5 * day_of_year + 2) / 153;  // 0 is March
	int day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
	bool january_or_february = shifted_month >= 10;
	std::int64_t year = year_of_era + era * 400 + january_or_february;
	int month = january_or_february ? shifted_month - 9 : shifted_month + 3;
	// Days since March 1 are days since January 1 less those of January
	// and February, which a leap year makes 60.
	int yday = january_or_february ? day_of_year - 306 : day_of_year + 59 + is_leap_year(year);
	return { year, month, day, yday };
}

// A date and a clock time, as localtime_r's fields give them; second is
// 60 in a leap second.
struct Civil {
	std::int64_t year;
	int month;  // 1 to 12
	int day;
	int hour;
	int minute;
	int second;
};

// A day counted from that March 1: its year, taken to start in March, and
// its day of that year, 0 on March 1.
struct MarchDay {
	std::int64_t year;
	std::uint32_t day_of_year;
};
constexpr MarchDay march_day_of(std::uint64_t days)
{
	std::uint64_t era = days / days_per_400_years;
	auto day_of_era = static_cast<std::uint32_t>(days - era * days_per_400_years);
	std::uint32_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
	std::uint32_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
	return { static_cast<std::int64_t>(year_of_era + (era - eras_before) * 400), day_of_year };
}

// The civil date and time of a count of seconds read as UTC.
constexpr Civil civil_from_seconds(std::int64_t seconds)
{
	if (seconds < -near_epoch || seconds >= near_epoch) {
		std::int64_t days = floor_div(seconds, seconds_per_day);
		auto of_day = static_cast<int>(seconds - days * seconds_per_day);
		CivilDay date = civil_from_days(days);
		return { date.year, date.month, date.day, of_day / 3600, of_day / 60 % 60, of_day % 60 };
	}
	std::uint64_t since = static_cast<std::uint64_t>(seconds) + days_before * seconds_per_day;
	std::uint64_t days = since / seconds_per_day;
	auto of_day = static_cast<std::uint32_t>(since - days * seconds_per_day);
	MarchDay march = march_day_of(days);
	std::uint32_t shifted_month = (5 * march.day_of_year + 2) / 153;  // 0 is March
	std::uint32_t day = march.day_of_year - (153 * shifted_month + 2) / 5 + 1;
	bool january_or_february = shifted_month >= 10;
	std::int64_t year = march.year + january_or_february;
	auto month = static_cast<int>(january_or_february ? shifted_month - 9 : shifted_month + 3);
	return { year, month, static_cast<int>(day), static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60),
		 static_cast<int>(of_day % 60) };
}

// The UTC year of a count of seconds, and how many days into it and the
// year's length it lies: all that a year's table needs of a moment.
struct YearDay {
	std::int64_t year;
	std::int64_t days_in;  // from January 1
	bool leap;
};
constexpr YearDay year_day_of(std::int64_t seconds)
{
	if (seconds < -near_epoch || seconds >= near_epoch) {
		CivilDay day = civil_from_days(floor_div(seconds, seconds_per_day));
		return { day.year, day.yday, is_leap_year(day.year) };
	}
	std::uint64_t days = (static_cast<std::uint64_t>(seconds) + days_before * seconds_per_day) / seconds_per_day;
	MarchDay march = march_day_of(days);
	bool january_or_february = march.day_of_year >= 306;
	std::int64_t year = march.year + january_or_february;
	bool leap = is_leap_year(year);
	return { year, january_or_february ? march.day_of_year - 306 : march.day_of_year + 59 + leap, leap };
}

// The count of seconds of a date and a clock time read as UTC: the fields
// may lie outside their ranges, and then carry as they count.
constexpr std::int64_t seconds_from_civil(std::int64_t year, std::int64_t yday, std::int64_t hour,
					  std::int64_t minute, std::int64_t second)
{
	std::int64_t days = days_from_civil(year, 1, 1) + yday;
	return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

// The first second of a UTC year.
constexpr std::int64_t start_of_year(std::int64_t year)
{
	return days_from_civil(year, 1, 1) * seconds_per_day;
}

}  // namespace epochconv
