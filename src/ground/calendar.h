// This file does the arithmetic of the proleptic Gregorian calendar on
// 64-bit counts: it turns days and seconds since 1970-01-01 into the civil
// date and time they name, and back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace epochconv {

inline constexpr std::int64_t seconds_per_day = 86400;
// The calendar repeats itself, weekdays included, every 400 years.
inline constexpr std::int64_t days_per_400_years = 146097;

// Within this many seconds of the Epoch, about a million years, every
// year of local time fits an int, whatever the offset: a stream proves
// glibc's answers there, and asks glibc beyond.
inline constexpr std::int64_t int_years = std::int64_t{ 1 } << 45;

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

// The last day of a month, 1 to 12.
constexpr int days_in_month(std::int64_t year, int month)
{
	constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
	return days[month - 1] + (month == 2 && is_leap_year(year));
}

// Days from January 1 to the first of each month, 1 to 12, in a year that
// is not a leap year.
inline constexpr std::array<std::int16_t, 12> days_before = { 0,   31,  59,  90,  120, 151,
							      181, 212, 243, 273, 304, 334 };

// The days of a year before each month's first, by whether it is a leap
// year and by the month's number, 1 to 12, less one, so that a day of the
// month added gives its day of the year: one lookup where a stream reads
// a date.
inline constexpr auto days_before_less_one = [] {
	std::array<std::array<std::int16_t, 13>, 2> days{};
	for (std::size_t leap = 0; leap < 2; leap++)
		for (std::size_t month = 1; month <= 12; month++)
			days[leap][month] = static_cast<std::int16_t>(days_before[month - 1] + (leap && month > 2) - 1);
	return days;
}();

// The day of the year, 0 on January 1, of a month, 1 to 12, and a day;
// any day carries.
constexpr int day_of_year(bool leap, int month, int day)
{
	return days_before_less_one[leap][static_cast<std::size_t>(month)] + day;
}

// The month and day of each day of a year, 0 to 365, by whether it is a
// leap year: a lookup where a stream writes a date.
struct MonthDay {
	std::uint8_t month;
	std::uint8_t day;
};
inline constexpr auto month_days = [] {
	std::array<std::array<MonthDay, 366>, 2> days{};
	for (std::size_t leap = 0; leap < 2; leap++)
		for (int month = 1, at = 0; month <= 12; month++) {
			int length = days_in_month(leap ? 2000 : 2001, month);
			for (int day = 1; day <= length; day++, at++)
				days[leap][static_cast<std::size_t>(at)] = { static_cast<std::uint8_t>(month),
									 static_cast<std::uint8_t>(day) };
		}
	return days;
}();

// A local time of a year 1 to 9999 as the second of its year, 0 on
// January 1 at midnight, and whether that is a leap year: all that a line
// needs written, where each day and each minute of a day is one lookup.
struct YearSecond {
	int year;
	bool leap;
	std::uint32_t second;
	bool operator==(const YearSecond &) const = default;
};

// A date and a clock time, as localtime_r's fields give them; second is
// 60 in a leap second.
struct Civil {
	std::int64_t year;
	int month;  // 1 to 12
	int day;
	int hour;
	int minute;
	int second;
	bool operator==(const Civil &) const = default;
};

// The UTC year of a count of seconds, and how many days into it and the
// year's length it lies: all that a year's table needs of a moment.
struct YearDay {
	std::int64_t year;
	std::int64_t days_in;  // from January 1, as tm_yday
	bool leap;
};

// The era arithmetic, once: Howard Hinnant's days_from_civil and
// civil_from_days, which he placed in the public domain.  A year is
// counted from March, so that the leap day comes last, in eras of 400
// years; days are counted, unsigned, from a March 1 so many eras before
// year 0 that no floor division is needed, for any count of seconds a
// time_t holds and any year within 400 times as many eras.
namespace era {

inline constexpr std::uint64_t eras_before = std::uint64_t{ 1 } << 30;
// From that March 1 to 1970-01-01, which lies 719468 days after 0000-03-01.
inline constexpr std::uint64_t days_to_epoch = 719468 + eras_before * days_per_400_years;

// A day as its year, counted from March, and its day of that year, 0 on
// March 1.
struct MarchDate {
	std::int64_t year;
	std::uint32_t day_of_year;
};

constexpr MarchDate march_date_of(std::uint64_t day)
{
	std::uint64_t era = day / days_per_400_years;
	auto day_of_era = static_cast<std::uint32_t>(day - era * days_per_400_years);
	std::uint32_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
	std::uint32_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
	auto eras = static_cast<std::int64_t>(era) - static_cast<std::int64_t>(eras_before);
	return { year_of_era + eras * 400, day_of_year };
}

// The inverse: the day of a year counted from March and a day of it.  A
// year before year 0 wraps below 0 and back, as unsigned numbers do.
constexpr std::uint64_t day_of(MarchDate date)
{
	std::uint64_t shifted = static_cast<std::uint64_t>(date.year) + 400 * eras_before;
	std::uint64_t era = shifted / 400;
	auto year_of_era = static_cast<std::uint32_t>(shifted - era * 400);
	return era * days_per_400_years + year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + date.day_of_year;
}

// Days from March 1 to the first of a month, 1 to 12, of a March year.
constexpr std::uint32_t days_before_month(int month)
{
	return static_cast<std::uint32_t>((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5);
}

// The day from the Epoch, kept unsigned from that March 1.
constexpr std::uint64_t day_from_epoch(std::int64_t days)
{
	return static_cast<std::uint64_t>(days) + days_to_epoch;
}

// A count of seconds as its day from that March 1 and its second of the
// day.  Unsigned, with no division but by the day's length, for all but
// the last counts of a time_t, which would wrap.
struct DayAndSecond {
	std::uint64_t day;
	std::uint32_t second;
};
constexpr DayAndSecond day_and_second(std::int64_t seconds)
{
	constexpr std::uint64_t shift = days_to_epoch * seconds_per_day;
	if (seconds < static_cast<std::int64_t>(0 - shift)) {
		std::uint64_t since = static_cast<std::uint64_t>(seconds) + shift;
		std::uint64_t day = since / seconds_per_day;
		return { day, static_cast<std::uint32_t>(since - day * seconds_per_day) };
	}
	std::int64_t days = floor_div(seconds, seconds_per_day);
	return { day_from_epoch(days), static_cast<std::uint32_t>(seconds - days * seconds_per_day) };
}

}  // namespace era

// Days from 1970-01-01 to year-month-day, month 1 to 12; any day carries.
constexpr std::int64_t days_from_civil(std::int64_t year, int month, int day)
{
	std::uint64_t first = era::day_of({ year - (month <= 2), era::days_before_month(month) });
	return static_cast<std::int64_t>(first - era::days_to_epoch) + (std::int64_t{ day } - 1);
}

namespace era {

// The civil date of a day from that March 1, at midnight.
constexpr Civil civil_of(std::uint64_t day)
{
	MarchDate date = march_date_of(day);
	std::uint32_t shifted_month = (5 * date.day_of_year + 2) / 153;  // 0 is March
	auto day_of_month = static_cast<int>(date.day_of_year - (153 * shifted_month + 2) / 5 + 1);
	bool january_or_february = shifted_month >= 10;
	auto month = static_cast<int>(january_or_february ? shifted_month - 9 : shifted_month + 3);
	return { date.year + january_or_february, month, day_of_month, 0, 0, 0 };
}

}  // namespace era

// The date `days` after 1970-01-01, at midnight.
constexpr Civil civil_from_days(std::int64_t days)
{
	return era::civil_of(era::day_from_epoch(days));
}

// The civil date and time of a count of seconds read as UTC.
constexpr Civil civil_from_seconds(std::int64_t seconds)
{
	era::DayAndSecond at = era::day_and_second(seconds);
	Civil civil = era::civil_of(at.day);
	civil.hour = static_cast<int>(at.second / 3600);
	civil.minute = static_cast<int>(at.second / 60 % 60);
	civil.second = static_cast<int>(at.second % 60);
	return civil;
}

constexpr YearDay year_day_of(std::int64_t seconds)
{
	era::MarchDate date = era::march_date_of(era::day_and_second(seconds).day);
	// March 1 is day 306 of the year before, counted from January.
	bool january_or_february = date.day_of_year >= 306;
	std::int64_t year = date.year + january_or_february;
	bool leap = is_leap_year(year);
	return { year, january_or_february ? date.day_of_year - 306 : date.day_of_year + 59 + leap, leap };
}

// The count of seconds of a date and a clock time read as UTC: the fields
// may lie outside their ranges, and then carry as they count.
constexpr std::int64_t seconds_from_civil(std::int64_t year, std::int64_t yday, std::int64_t hour,
					  std::int64_t minute, std::int64_t second)
{
	std::int64_t days = days_from_civil(year, 1, 1) + yday;
	return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

// The count of seconds of civil fields read as UTC, with another second,
// each field outside its range carrying into the next, as mktime carries
// them.
constexpr std::int64_t seconds_of(const Civil &c, std::int64_t second)
{
	std::int64_t year = c.year;
	int month = c.month;
	if (month < 1 || month > 12) [[unlikely]] {
		year += floor_div(month - 1, 12);
		month = static_cast<int>(floor_mod(month - 1, 12)) + 1;
	}
	return ((days_from_civil(year, month, c.day) * 24 + c.hour) * 60 + c.minute) * 60 + second;
}
constexpr std::int64_t seconds_of(const Civil &c)
{
	return seconds_of(c, c.second);
}

// Civil fields brought into their ranges as mktime brings them, a second
// of 60 kept, as the local time of a leap second has it.
constexpr Civil normalised(const Civil &c)
{
	if (c.second != 60)
		return civil_from_seconds(seconds_of(c));
	Civil held = c;
	held.second = 59;
	Civil n = civil_from_seconds(seconds_of(held));
	n.second = 60;
	return n;
}

// The first second of a UTC year.
constexpr std::int64_t start_of_year(std::int64_t year)
{
	return days_from_civil(year, 1, 1) * seconds_per_day;
}

}  // namespace epochconv
