#include "zonefiles/posix_rule.h"

#include <optional>

#include "ground/calendar.h"
#include "ground/text.h"

namespace epochconv {
namespace {

using namespace std::string_view_literals;

// The text not yet read.
class Cursor {
public:
	explicit Cursor(std::string_view text) : rest_(text) {}
	char peek(std::size_t at = 0) const { return at < rest_.size() ? rest_[at] : '\0'; }
	bool at_end() const { return rest_.empty(); }
	void skip(std::size_t n = 1) { rest_.remove_prefix(n < rest_.size() ? n : rest_.size()); }
	bool skip_if(char c)
	{
		bool here = !at_end() && peek() == c;
		if (here)
			skip();
		return here;
	}
	std::string_view rest() const { return rest_; }

private:
	std::string_view rest_;
};

bool is_bracketed_name_char(char c)
{
	return is_alpha(c) || is_digit(c) || c == '+' || c == '-';
}

// name: three letters or more, or three or more letters, digits and signs
// between < and >; whether there was one, which the cursor is then past.
bool read_name(Cursor &at)
{
	std::size_t letters = 0;
	while (is_alpha(at.peek(letters)))
		letters++;
	if (letters >= 3) {
		at.skip(letters);
		return true;
	}
	if (at.peek() != '<')
		return false;
	std::size_t inside = 0;
	while (is_bracketed_name_char(at.peek(1 + inside)))
		inside++;
	if (at.peek(1 + inside) != '>' || inside < 3)
		return false;
	at.skip(inside + 2);
	return true;
}

// One number as sscanf's %hu reads it: white space, a sign and digits,
// negated and cut to 16 bits the way strtoul's value would be.
std::optional<unsigned> read_short(Cursor &at)
{
	Cursor look = at;
	while (!look.at_end() && is_space(look.peek()))
		look.skip();
	bool minus = look.peek() == '-';
	if (minus || look.peek() == '+')
		look.skip();
	if (!is_digit(look.peek()))
		return std::nullopt;
	std::uint64_t value = 0;
	bool overflow = false;
	for (; is_digit(look.peek()); look.skip()) {
		auto digit = static_cast<std::uint64_t>(look.peek() - '0');
		overflow = overflow || value > (UINT64_MAX - digit) / 10;
		value = value * 10 + digit;
	}
	if (overflow)
		value = UINT64_MAX;
	else if (minus)
		value = 0 - value;
	at = look;
	return static_cast<unsigned>(value & 0xffff);
}

struct ClockTime {
	unsigned hours, minutes, seconds;
};

// hh[:mm[:ss]], each field as %hu reads it; where a field is missing the
// reading ends after the one before, and the defaults stand.
std::optional<ClockTime> read_clock(Cursor &at, ClockTime defaults)
{
	ClockTime clock = defaults;
	unsigned *fields[] = { &clock.hours, &clock.minutes, &clock.seconds };
	std::optional<unsigned> first = read_short(at);
	if (!first)
		return std::nullopt;
	*fields[0] = *first;
	for (int i = 1; i < 3 && at.peek() == ':'; i++) {
		Cursor after = at;
		after.skip();
		std::optional<unsigned> field = read_short(after);
		if (!field)
			break;
		*fields[i] = *field;
		at = after;
	}
	return clock;
}

// [+|-]hh[:mm[:ss]]: an offset west of UTC, returned as seconds east;
// hours above 24 and minutes or seconds above 59 count as 24 and 59.
std::optional<std::int32_t> read_offset(Cursor &at)
{
	bool east = at.peek() == '-';
	if (east || at.peek() == '+')
		at.skip();
	std::optional<ClockTime> clock = read_clock(at, { 0, 0, 0 });
	if (!clock)
		return std::nullopt;
	unsigned hours = clock->hours > 24 ? 24 : clock->hours;
	unsigned minutes = clock->minutes > 59 ? 59 : clock->minutes;
	unsigned seconds = clock->seconds > 59 ? 59 : clock->seconds;
	auto west = static_cast<std::int32_t>(hours * 3600 + minutes * 60 + seconds);
	return east ? west : -west;
}

// digits*: a day's number, the value held at 1000 and more once it passes
// 1000, as glibc only compares it with 365.
unsigned long read_day_number(Cursor &at)
{
	unsigned long day = 0;
	for (; is_digit(at.peek()); at.skip())
		day = day > 1000 ? day : day * 10 + static_cast<unsigned long>(at.peek() - '0');
	return day;
}

// Mm.w.d: month 1 to 12, week 1 to 5 and weekday 0 to 6, each as %hu
// reads it.
std::optional<MonthWeekDay> read_month_week_day(Cursor &at)
{
	at.skip();  // the M
	unsigned parts[3];
	for (int i = 0; i < 3; i++) {
		if (i > 0 && !at.skip_if('.'))
			return std::nullopt;
		std::optional<unsigned> part = read_short(at);
		if (!part)
			return std::nullopt;
		parts[i] = *part;
	}
	if (parts[0] < 1 || parts[0] > 12 || parts[1] < 1 || parts[1] > 5 || parts[2] > 6)
		return std::nullopt;
	return MonthWeekDay{ static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]) };
}

// Jn: day 1 to 365.
std::optional<ChangeDay> read_julian_day(Cursor &at)
{
	at.skip();  // the J
	if (!is_digit(at.peek()))
		return std::nullopt;
	unsigned long day = read_day_number(at);
	if (day < 1 || day > 365)
		return std::nullopt;
	return JulianDay{ static_cast<int>(day) };
}

// n: day 0 to 365.
std::optional<ChangeDay> read_zero_based_day(Cursor &at)
{
	unsigned long day = read_day_number(at);
	if (day > 365)
		return std::nullopt;
	return ZeroBasedDay{ static_cast<int>(day) };
}

// /[-]hh[:mm[:ss]] after a date, glibc's 2:00 where the hours are missing.
std::optional<std::int32_t> read_change_time(Cursor &at)
{
	if (at.at_end())
		return std::nullopt;
	bool negative = at.skip_if('-');
	ClockTime clock = read_clock(at, { 2, 0, 0 }).value_or(ClockTime{ 2, 0, 0 });
	auto seconds = static_cast<std::int32_t>(clock.hours * 3600 + clock.minutes * 60 + clock.seconds);
	return negative ? -seconds : seconds;
}

// Jn, n or Mm.w.d; with nothing left, the US end date, as only the end
// can be missing here: a rule without a start has default dates.
std::optional<ChangeDay> read_change_day(Cursor &at)
{
	if (at.peek() == 'J')
		return read_julian_day(at);
	if (is_digit(at.peek()))
		return read_zero_based_day(at);
	if (at.peek() == 'M') {
		std::optional<MonthWeekDay> day = read_month_week_day(at);
		return day ? std::optional<ChangeDay>(*day) : std::nullopt;
	}
	if (at.at_end())
		return MonthWeekDay{ 11, 1, 0 };
	return std::nullopt;
}

// [,]day[/time]: a change.
std::optional<ChangeDate> read_change(Cursor &at)
{
	at.skip_if(',');
	std::optional<ChangeDay> day = read_change_day(at);
	if (!day || (!at.at_end() && at.peek() != '/' && at.peek() != ','))
		return std::nullopt;
	ChangeDate date{ *day };
	if (at.skip_if('/')) {
		std::optional<std::int32_t> time = read_change_time(at);
		if (!time)
			return std::nullopt;
		date.time = *time;
	}
	return date;
}

// The text from which a change was to be read, less the comma before it.
std::string_view change_text(const Cursor &at)
{
	return slice(at.rest(), at.peek() == ',');
}

// After the standard time, name[offset][,start[/time],end[/time]]: a
// daylight saving time, and when it applies; or where glibc stops, with
// the standard time alone: at a missing name, or at the change it could
// not read.
void read_daylight(Cursor &at, PosixRule &rule)
{
	bool name = read_name(at);
	if (name) {
		rule.daylight_offset = read_offset(at).value_or(rule.standard_offset + 3600);
		if (at.at_end() || same_text(at.rest(), ","sv)) {
			rule.shape = RuleShape::DefaultDates;
			return;
		}
	}
	rule.unread = at.rest();
	std::optional<ChangeDate> start = read_change(at);
	if (name && !start)
		rule.unread = change_text(Cursor(rule.unread));
	Cursor end_text = at;
	std::optional<ChangeDate> end = start ? read_change(at) : std::nullopt;
	if (name && start && !end)
		rule.unread = change_text(end_text);
	if (!name || !end) {
		rule.shape = RuleShape::Irregular;
		return;
	}
	rule.shape = RuleShape::Yearly;
	rule.unread = {};
	rule.start = *start;
	rule.end = *end;
}

}  // namespace

// name offset [daylight]: a standard time, and what follows it.
std::optional<PosixRule> read_posix_rule(std::string_view text)
{
	Cursor at(text);
	PosixRule rule{};
	if (!read_name(at))
		return std::nullopt;
	// The standard time's offset must begin with a sign or a digit.
	if (at.peek() != '+' && at.peek() != '-' && !is_digit(at.peek()))
		return std::nullopt;
	std::optional<std::int32_t> offset = read_offset(at);
	if (!offset)
		return std::nullopt;
	rule.standard_offset = *offset;
	if (at.at_end()) {
		rule.shape = RuleShape::Fixed;
		return rule;
	}
	read_daylight(at, rule);
	return rule;
}

std::int64_t change_moment(const ChangeDate &date, std::int64_t year, std::int32_t offset_before)
{
	std::int64_t january = days_from_civil(year, 1, 1), day = 0;
	if (const JulianDay *julian = std::get_if<JulianDay>(&date.day)) {
		day = january + julian->day - 1 + (is_leap_year(year) && julian->day >= 60);
	} else if (const ZeroBasedDay *zero_based = std::get_if<ZeroBasedDay>(&date.day)) {
		day = january + zero_based->day;
	} else if (const MonthWeekDay *weekday = std::get_if<MonthWeekDay>(&date.day)) {
		std::int64_t first = days_from_civil(year, weekday->month, 1);
		std::int64_t next = days_from_civil(year + weekday->month / 12, weekday->month % 12 + 1, 1);
		// 1970-01-01 was a Thursday.
		day = first + floor_mod(weekday->weekday - floor_mod(first + 4, 7), 7);
		for (int week = 1; week < weekday->week && day + 7 < next; week++)
			day += 7;
	}
	return day * seconds_per_day + date.time - offset_before;
}

}  // namespace epochconv
