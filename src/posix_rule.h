// This file reads a POSIX TZ rule, such as EST5EDT,M3.2.0,M11.1.0, exactly
// as glibc reads one: a TZ value that names no zone file, and a zone
// file's footer.
//
// glibc is lenient: it applies as much of a rule as it can read and
// ignores the rest, so the reading says what it applies, and how.
#pragma once

#include <cstdint>
#include <string_view>

#include <optional>

namespace epochconv {

enum class ChangeKind {
	JulianNoLeap,  // Jn: day 1 to 365, February 29 never counted
	ZeroBased,     // n: day 0 to 365
	MonthWeekDay,  // Mm.w.d: weekday d of week w (5 the last) of month m
};

// When daylight saving time starts or ends in a year; each part is read
// only for the kinds its comment names.
struct ChangeDate {
	ChangeKind kind;
	int day = 0;      // JulianNoLeap, ZeroBased: the day of the year
	int month = 0;    // MonthWeekDay: 1 to 12
	int week = 0;     // MonthWeekDay: 1 to 5, 5 the last
	int weekday = 0;  // MonthWeekDay: 0 Sunday to 6
	std::int32_t time = 2 * 3600;  // seconds after local midnight, may be negative
};

// How glibc goes on from the standard time's name and offset.
enum class RuleShape {
	Fixed,         // nothing follows: the one offset holds for ever
	Yearly,        // daylight saving time with both of its changes
	DefaultDates,  // daylight saving time without its changes: glibc takes
		       // them from the posixrules file, or else the US rules
	Irregular,     // more follows than glibc makes a daylight saving time of
};

// The library needs only the offsets and the shape; the names and the
// dates are read for the tests, which compute glibc's changes from them.
struct PosixRule {
	std::string_view standard_name;
	std::int32_t standard_offset;  // seconds east of UTC, as tm_gmtoff
	RuleShape shape;
	std::string_view daylight_name;    // Yearly and DefaultDates
	std::int32_t daylight_offset;      // the same
	ChangeDate start, end;             // Yearly
	// Irregular: the text from which glibc reads no more, so that it has
	// no daylight saving time: where the name or a change it could not
	// read begins.
	std::string_view unread;
};

// The rule glibc reads of the text; none where it reads no rule at all,
// and then uses UTC.
std::optional<PosixRule> read_posix_rule(std::string_view text);

}  // namespace epochconv
