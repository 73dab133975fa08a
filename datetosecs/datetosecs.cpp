// This file holds datetosecs's texts and its conversion, which turns a
// local date and time into seconds since the Epoch.
#include <array>
#include <climits>

#include "datetosecs.h"
#include "glibc/glibc_zone.h"
#include "date_and_time.h"
#include "stream/stream_zone.h"

namespace epochconv {
namespace {

constexpr std::string_view usage =
	"usage: datetosecs [--strict] [--] MONTH/DAY/YEAR HOUR:MINUTE:SECOND\n"
	"       datetosecs [--strict] [--blank] -\n"
	"       datetosecs --help | --version | --zone-files\n";

constexpr std::string_view help =
	"\n"
	"Print a date and time of the local time zone as seconds since the Epoch\n"
	"(1970-01-01 00:00:00 UTC), on one line:\n"
	"  seconds since the Epoch: N\n"
	"\n"
	"  MONTH/DAY/YEAR      month 1-12, day of the month, full year (70 is 70 AD)\n"
	"  HOUR:MINUTE:SECOND  time on the 24-hour clock\n"
	"  -                   read a date and a time from each line of standard\n"
	"                      input and print a line for each\n"
	"  --blank             with -, print an empty line for each line refused\n"
	"  --zone-files        print what glibc reads for the zone here, for a recipe\n"
	"                      that ships it: zone, posixrules or rule, each with its\n"
	"                      file or text, every one ended by a NUL\n"
	"  --strict            refuse what is warned of below, a year outside\n"
	"                      1-9999, a month, day, hour, minute or second outside\n"
	"                      its usual range, and a time that does not exist in\n"
	"                      the zone, as in a skipped hour; warn of a time that\n"
	"                      occurs twice, giving both counts\n"
	"\n"
	"Each number is a decimal integer that may follow white space and carry a\n"
	"sign. A value outside its usual range carries into the next unit: 13/1/2026\n"
	"is January 2027, 24:00:00 midnight of the next day. Text after the third\n"
	"number of an argument is ignored, and a year of fewer than four digits is\n"
	"that year (write 0026 for the year 26), each with a warning; so are\n"
	"operands after the two. -- ends the options.\n"
	"\n"
	"The time zone is TZ's if it is set, else the system's. A zone glibc cannot\n"
	"read is UTC, and a rule it reads only in part is as glibc reads it, each\n"
	"with a warning.\n"
	"\n"
	"Exit status: 0 printed, 1 invalid argument or line, moment out of range,\n"
	"read or write error, 2 usage.\n"
	"\n"
	"Example: TZ=UTC0 datetosecs 12/31/1999 23:59:59\n";

// How an argument of three numbers is written, and, for --strict, the
// usual range of each number: the day's depends on the month.
struct Notation {
	std::string_view invalid;  // "invalid date '"
	std::string_view what;     // "date '"
	std::string_view form;     // "MONTH/DAY/YEAR"
	char separator;
	std::array<std::string_view, 3> names;
	std::array<std::string_view, 3> ranges;
	std::array<int, 3> least, most;
	std::string_view after;  // "' after the year"
	std::size_t day;         // the number that is a day of the month, or 3
	std::size_t year;        // the number written with four digits or more, or 3
};

// Years of four digits, 1 to 9999, are those whose counts secstodate
// --strict reads back, and a two-digit year is the likeliest typo.
constexpr Notation date_notation{ "invalid date '", "date '", "MONTH/DAY/YEAR", '/', { "month", "day", "year" },
				  { " is not 1 to 12", "", " is not 1 to 9999" }, { 1, 1, 1 }, { 12, 31, 9999 },
				  "' after the year", 1, 2 };
constexpr Notation time_notation{ "invalid time '", "time '", "HOUR:MINUTE:SECOND", ':', { "hour", "minute", "second" },
				  { " is not 0 to 23", " is not 0 to 59", " is not 0 to 60" }, { 0, 0, 0 }, { 23, 59, 60 },
				  "' after the second", 3, 3 };
// The day's range in a month of each length, 28 to 31 days.
constexpr std::array<std::string_view, 4> day_ranges{ " is not 1 to 28", " is not 1 to 29", " is not 1 to 30",
							" is not 1 to 31" };

Refusal refusal(std::string_view arg, const Notation &notation, const NumberFault &fault)
{
	if (fault.kind == NumberFault::Kind::Malformed)
		return Refusal(notation.invalid, Quoted{ arg }, "': expected ", notation.form);
	return Refusal(notation.invalid, Quoted{ arg }, "': ", notation.names[fault.which], " out of range");
}

// How many digits the third number of an argument was written with: those
// just before the end of its reading.
std::size_t third_number_digits(std::string_view arg, const NumbersRead &read)
{
	std::size_t digits = 0;
	while (digits < read.end && is_digit(arg[read.end - digits - 1]))
		digits++;
	return digits;
}

// What a plain run takes of an argument as glibc reads it, though it is
// most often a typo: text after its third number, or a year of fewer than
// four digits.  A plain run warns of it, and --strict refuses it.
struct Typo {
	enum class Kind { TextAfter, ShortYear } kind;
	std::string_view text;  // TextAfter
};
std::optional<Typo> typo_in(std::string_view arg, const Notation &notation, const NumbersRead &read)
{
	if (read.end < arg.size())
		return Typo{ Typo::Kind::TextAfter, slice(arg, read.end) };
	if (notation.year == 2 && third_number_digits(arg, read) < 4)
		return Typo{ Typo::Kind::ShortYear, {} };
	return std::nullopt;
}

void warn_of(Warnings &warnings, std::string_view arg, const Notation &notation, const NumbersRead &read,
	     const Typo &typo)
{
	if (typo.kind == Typo::Kind::TextAfter)
		warnings.add(notation.what, Quoted{ arg }, "': text '", Quoted{ typo.text }, notation.after, " ignored");
	else
		warnings.add(notation.what, Quoted{ arg },
			     "': the year has fewer than four digits and is read as the year ", Number{ read.numbers[2] });
}

// What --strict refuses of an argument that a plain run lets through: a
// typo, or a number outside its usual range, a day's up to the month's
// last.
std::optional<Refusal> strict_refusal(std::string_view arg, const Notation &notation, const NumbersRead &read,
				      int last_day = 31)
{
	if (std::optional<Typo> typo = typo_in(arg, notation, read)) {
		if (typo->kind == Typo::Kind::TextAfter)
			return Refusal(notation.invalid, Quoted{ arg }, "': text '", Quoted{ typo->text }, notation.after);
		return Refusal(notation.invalid, Quoted{ arg }, "': year has fewer than four digits");
	}
	for (std::size_t i = 0; i < 3; i++) {
		bool day = i == notation.day;
		int most = day ? last_day : notation.most[i];
		if (read.numbers[i] < notation.least[i] || read.numbers[i] > most)
			return Refusal(notation.invalid, Quoted{ arg }, "': ", notation.names[i],
				       day ? day_ranges[static_cast<std::size_t>(last_day - 28)] : notation.ranges[i]);
	}
	return std::nullopt;
}

// The wanted fields of the six numbers, or why they make none: mktime
// takes the year less 1900 and the month less 1, each in an int.
Result<Civil, Refusal> wanted_time(std::string_view date, const Numbers &day, const Numbers &clock)
{
	auto [month, mday, year] = day;
	if (year < INT_MIN + 1900 || month == INT_MIN)
		return Failure{ Refusal(date_notation.invalid, Quoted{ date }, "': ",
					year < INT_MIN + 1900 ? date_notation.names[2] : date_notation.names[0], " out of range") };
	return Civil{ year, month, mday, clock[0], clock[1], clock[2] };
}

// Both arguments' numbers, or why one has none.
struct DateAndTime {
	NumbersRead date, time;
};
Result<DateAndTime, Refusal> read_date_and_time(std::string_view date, std::string_view time)
{
	Result<NumbersRead, NumberFault> day = read_numbers(date, date_notation.separator);
	if (!day)
		return Failure{ refusal(date, date_notation, day.error()) };
	Result<NumbersRead, NumberFault> clock = read_numbers(time, time_notation.separator);
	if (!clock)
		return Failure{ refusal(time, time_notation, clock.error()) };
	return DateAndTime{ *day, *clock };
}

// What --strict refuses of both arguments.
std::optional<Refusal> strict_refusal(std::string_view date, std::string_view time, const DateAndTime &read)
{
	const Numbers &n = read.date.numbers;
	int last_day = n[0] >= 1 && n[0] <= 12 ? days_in_month(n[2], n[0]) : 31;
	if (std::optional<Refusal> why = strict_refusal(date, date_notation, read.date, last_day))
		return why;
	return strict_refusal(time, time_notation, read.time);
}

Refusal unrepresentable(std::string_view date, std::string_view time)
{
	return Refusal("moment '", Quoted{ date }, " ", Quoted{ time }, "' cannot be represented");
}

// A time that does not exist, named with the zone: a second of 60 where the
// zone counts no leap seconds, or one that clocks skip.
template <TimeZone Zone>
Refusal nonexistent(std::string_view date, std::string_view time, const Civil &wanted, Zone &zone)
{
	const LoadedZone &loaded = zone.loaded();
	using namespace std::string_view_literals;
	std::string_view leaps =
		wanted.second == 60 && !counts_leap_seconds(loaded) ? "', which counts no leap seconds"sv : "'"sv;
	return Refusal("moment '", Quoted{ date }, " ", Quoted{ time }, "' does not exist in time zone '",
		       Quoted{ zone_name(loaded) }, leaps);
}

void warn_of_repeated(Warnings &warnings, std::string_view date, std::string_view time, const CivilLookup &found)
{
	using namespace std::string_view_literals;
	bool first = found.existing().count == found.first.count;
	warnings.add("moment '", Quoted{ date }, " ", Quoted{ time }, "' occurs twice: printing ",
		     Number{ found.existing().count }, first ? ", the earlier, not "sv : ", the later, not "sv,
		     Number{ first ? found.last.count : found.first.count });
}

constexpr char seconds_label[] = "seconds since the Epoch: ";

void write_count(Converted &converted, const Moment &moment)
{
	converted.line.append(seconds_label).append_decimal(moment.count).append('\n');
	converted.offset = moment.offset;
}

// The line for a date and a time under --strict, or why there is none:
// the moment printed is one whose local time is the one asked for, and a
// time that occurs twice is warned of.
template <TimeZone Zone>
Answer convert_strictly(std::string_view date, std::string_view time, const Civil &wanted, Zone &zone,
			Warnings &warnings)
{
	std::optional<CivilLookup> found = zone.lookup(wanted);
	if (!found)
		return Failure{ unrepresentable(date, time) };
	if (found->kind == CivilKind::Skipped)
		return Failure{ nonexistent(date, time, wanted, zone) };
	if (found->kind == CivilKind::Repeated)
		warn_of_repeated(warnings, date, time, *found);
	return Answer(MadeInPlace{}, [&](Converted &converted) { write_count(converted, found->existing()); });
}

// The line for a date and a time, or why there is none.
template <TimeZone Zone>
Answer convert(Operands operands, Zone &zone, Checking checking, Warnings &warnings)
{
	std::string_view date = operands[0], time = operands[1];
	Result<DateAndTime, Refusal> read = read_date_and_time(date, time);
	if (!read)
		return Failure{ read.error() };
	bool strict = checking == Checking::Strict;
	if (strict)
		if (std::optional<Refusal> why = strict_refusal(date, time, *read))
			return Failure{ *why };
	Result<Civil, Refusal> wanted = wanted_time(date, read->date.numbers, read->time.numbers);
	if (!wanted)
		return Failure{ wanted.error() };
	if (strict)
		return convert_strictly(date, time, *wanted, zone, warnings);
	std::optional<Moment> found = zone.moment(*wanted);
	if (!found)
		return Failure{ unrepresentable(date, time) };
	if (std::optional<Typo> typo = typo_in(date, date_notation, read->date))
		warn_of(warnings, date, date_notation, read->date, *typo);
	if (std::optional<Typo> typo = typo_in(time, time_notation, read->time))
		warn_of(warnings, time, time_notation, read->time, *typo);
	return Answer(MadeInPlace{}, [&](Converted &converted) { write_count(converted, *found); });
}

// A plain line's answer, where its year's spans hold its moment at once:
// the conversion's answer, as the zone finds it.
// Inline into the loop that answers plain lines one after another.
[[gnu::always_inline]] inline PlainAnswer answer_plain(const char *line, StreamZone &zone, char *out)
{
	static_assert(plain_reach >= 24);
	std::optional<PlainDateTime> plain = read_plain_date_time(line);
	if (!plain)
		return {};
	std::optional<std::int64_t> count = zone.plain_moment(
		{ plain->year, plain->month, plain->day, plain->hour, plain->minute, plain->second });
	if (!count)
		return {};
	__builtin_memcpy(out, seconds_label, sizeof seconds_label - 1);
	char *end = write_decimal_words(out + sizeof seconds_label - 1, *count);
	*end = '\n';
	return { plain->taken, end + 1 };
}

}  // namespace

constexpr Program datetosecs{
	"datetosecs", usage, help, 2, "expected MONTH/DAY/YEAR HOUR:MINUTE:SECOND", "the time",
	"expected the date and the time as two arguments", convert<GlibcZone>, convert<StreamZone>, answer_plain,
	answer_plain_lines<answer_plain>,
};
static_assert(datetosecs.operand_count <= max_operands);

}  // namespace epochconv
