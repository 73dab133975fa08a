// datetosecs's texts and its conversion: a local date and time to seconds
// since the Epoch.
#include <array>
#include <climits>
#include <ctime>

#include "datetosecs.h"
#include "glibc_zone.h"
#include "notation.h"
#include "stream_zone.h"

namespace epochconv {
namespace {

constexpr std::string_view usage =
	"usage: datetosecs [--] MONTH/DAY/YEAR HOUR:MINUTE:SECOND\n"
	"       datetosecs [--blank] -\n"
	"       datetosecs --help | --version\n";

constexpr std::string_view help =
	"\n"
	"Print a date and time of the local time zone as seconds since the Epoch\n"
	"(1970-01-01 00:00:00 UTC).\n"
	"\n"
	"  MONTH/DAY/YEAR      month 1-12, day of the month, full year (70 is 70 AD)\n"
	"  HOUR:MINUTE:SECOND  time on the 24-hour clock\n"
	"  -                   read a date and a time from each line of standard\n"
	"                      input and print a line for each\n"
	"  --blank             with -, print an empty line for each line refused\n"
	"\n"
	"Each number is a decimal integer that may follow white space and carry a\n"
	"sign. A value outside its usual range carries into the next unit: 13/1/2026\n"
	"is January 2027, 24:00:00 midnight of the next day. Text after the third\n"
	"number of an argument is ignored. -- ends the options.\n"
	"\n"
	"The time zone is TZ's if it is set, else the system's; an unknown zone is\n"
	"UTC, with a warning.\n"
	"\n"
	"Exit status: 0 printed, 1 invalid argument or line, moment out of range,\n"
	"read or write error, 2 usage.\n"
	"\n"
	"Example: TZ=UTC0 datetosecs 12/31/1999 23:59:59\n";

// How an argument of three numbers is written.
struct Notation {
	std::string_view invalid;  // "invalid date '"
	std::string_view form;     // "MONTH/DAY/YEAR"
	char separator;
	std::array<std::string_view, 3> names;
};

constexpr Notation date_notation{ "invalid date '", "MONTH/DAY/YEAR", '/', { "month", "day", "year" } };
constexpr Notation time_notation{ "invalid time '", "HOUR:MINUTE:SECOND", ':', { "hour", "minute", "second" } };

Refusal refusal(std::string_view arg, const Notation &notation, const NumberFault &fault)
{
	if (fault.kind == NumberFault::Kind::Malformed)
		return Refusal(notation.invalid, Quoted{ arg }, "': expected ", notation.form);
	return Refusal(notation.invalid, Quoted{ arg }, "': ", notation.names[fault.which], " out of range");
}

// The line for a date and a time, or why there is none.
template <TimeZone Zone>
Answer convert(Operands operands, Zone &zone)
{
	std::string_view date = operands[0], time = operands[1];
	Result<Numbers, NumberFault> day = read_numbers(date, date_notation.separator);
	if (!day)
		return Failure{ refusal(date, date_notation, day.error()) };
	Result<Numbers, NumberFault> clock_time = read_numbers(time, time_notation.separator);
	if (!clock_time)
		return Failure{ refusal(time, time_notation, clock_time.error()) };
	auto [month, mday, year] = *day;
	// Both adjustments below must stay inside an int.
	if (year < INT_MIN + 1900 || month == INT_MIN)
		return Failure{ Refusal(date_notation.invalid, Quoted{ date }, "': ",
					year < INT_MIN + 1900 ? date_notation.names[2] : date_notation.names[0], " out of range") };
	std::tm wanted{};
	wanted.tm_year = year - 1900;
	wanted.tm_mon = month - 1;
	wanted.tm_mday = mday;
	wanted.tm_hour = (*clock_time)[0];
	wanted.tm_min = (*clock_time)[1];
	wanted.tm_sec = (*clock_time)[2];
	wanted.tm_isdst = -1;
	std::optional<Moment> moment = zone.moment(wanted);
	if (!moment)
		return Failure{ Refusal("moment '", Quoted{ date }, " ", Quoted{ time }, "' cannot be represented") };
	return Answer(MadeInPlace{}, [&moment] {
		Converted converted{ Line("seconds since the Epoch: "), moment->offset == UtcOffset{ 0, false } };
		converted.line.append_decimal(moment->count).append('\n');
		return converted;
	});
}

}  // namespace

constexpr Program datetosecs{
	"datetosecs", usage, help, 2, "expected MONTH/DAY/YEAR HOUR:MINUTE:SECOND",
	"expected the date and the time as two arguments", convert<GlibcZone>, convert<StreamZone>,
};
static_assert(datetosecs.operand_count <= max_operands);

}  // namespace epochconv
