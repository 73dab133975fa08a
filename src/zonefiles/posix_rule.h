// This file reads a POSIX TZ rule, such as EST5EDT,M3.2.0,M11.1.0, exactly
// as glibc reads one: a TZ value that names no zone file, and a zone
// file's footer.
//
// glibc is lenient: it applies as much of a rule as it can read and
// ignores the rest, so the reading says what it applies, and how.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace epochconv {

// When daylight saving time starts or ends in a year: a day of one of
// three forms, and a time of that day.
struct JulianDay {  // Jn: day 1 to 365, February 29 never counted
	int day;
};
struct ZeroBasedDay {  // n: day 0 to 365, February 29 counted
	int day;
};
struct MonthWeekDay {  // Mm.w.d: weekday d (0 Sunday) of week w (5 the last) of month m
	int month, week, weekday;
};
using ChangeDay = std::variant<JulianDay, ZeroBasedDay, MonthWeekDay>;

struct ChangeDate {
	ChangeDay day;
	std::int32_t time = 2 * 3600;  // seconds after local midnight, may be negative
};

// Where glibc puts a change in a year: the rule's day at its time of day,
// local to the offset before the change; a time past the day's end moves
// it into the days after, even into the next year.
std::int64_t change_moment(const ChangeDate &date, std::int64_t year, std::int32_t offset_before);

// How glibc goes on from the standard time's name and offset.
enum class RuleShape {
	Fixed,         // nothing follows: the one offset holds for ever
	Yearly,        // daylight saving time with both of its changes
	DefaultDates,  // daylight saving time without its changes: glibc takes
		       // them from the posixrules file, or else the US rules
	Irregular,     // more follows than glibc makes a daylight saving time of
};

struct PosixRule {
	std::int32_t standard_offset;  // seconds east of UTC, as tm_gmtoff
	RuleShape shape;
	std::int32_t daylight_offset;  // Yearly and DefaultDates
	ChangeDate start, end;         // Yearly
	// Irregular: the text from which glibc reads no more, so that its
	// daylight saving time is not the rule's: where the name or a change it
	// could not read begins.
	std::string_view unread;
};

// The rule glibc reads of the text; none where it reads no rule at all,
// and then uses UTC.
std::optional<PosixRule> read_posix_rule(std::string_view text);

}  // namespace epochconv
