// datetosecs: print a local date and time as seconds since the Epoch.
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <ctime>

#include "command.h"
#include "program.h"

namespace epochconv {
namespace {

constexpr std::string_view usage =
	"usage: datetosecs [--] MONTH/DAY/YEAR HOUR:MINUTE:SECOND\n"
	"       datetosecs -\n"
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

using Numbers = std::array<int, 3>;

// One number by the rules of sscanf's "%d": white space and a sign may
// come first.  Unlike sscanf, a number that does not fit an int is said
// to be out of range: sscanf's behaviour for one is undefined.
enum class NumberError { Malformed, OutOfRange };
Result<int, NumberError> read_number(std::string_view &rest)
{
	std::size_t i = 0;
	while (i < rest.size() && is_space(rest[i]))
		i++;
	bool minus = i < rest.size() && rest[i] == '-';
	if (i < rest.size() && (rest[i] == '-' || rest[i] == '+'))
		i++;
	if (i == rest.size() || !is_digit(rest[i]))
		return Failure{ NumberError::Malformed };
	std::uint64_t magnitude = 0;
	auto [end, error] = std::from_chars(rest.data() + i, rest.data() + rest.size(), magnitude);
	rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
	std::uint64_t limit = minus ? std::uint64_t{ INT_MAX } + 1 : INT_MAX;
	if (error != std::errc() || magnitude > limit)
		return Failure{ NumberError::OutOfRange };
	return static_cast<int>(minus ? 0 - magnitude : magnitude);
}

// Three numbers, each separator straight after its number; text after the
// third is ignored.
Result<Numbers, Refusal> read_numbers(std::string_view arg, const Notation &notation)
{
	Numbers numbers{};
	std::string_view rest = arg;
	Refusal malformed(notation.invalid, Quote{ arg }, "': expected ", notation.form);
	for (std::size_t i = 0; i < 3; i++) {
		if (i > 0) {
			if (rest.empty() || rest[0] != notation.separator)
				return Failure{ malformed };
			rest.remove_prefix(1);
		}
		Result<int, NumberError> number = read_number(rest);
		if (!number && number.error() == NumberError::Malformed)
			return Failure{ malformed };
		if (!number)
			return Failure{ Refusal(notation.invalid, Quote{ arg }, "': ", notation.names[i], " out of range") };
		numbers[i] = *number;
	}
	return numbers;
}

// The line for a date and a time, or why there is none.
Answer convert(Operands operands, Clock &clock)
{
	std::string_view date = operands[0], time = operands[1];
	Result<Numbers, Refusal> day = read_numbers(date, date_notation);
	if (!day)
		return Failure{ day.error() };
	Result<Numbers, Refusal> clock_time = read_numbers(time, time_notation);
	if (!clock_time)
		return Failure{ clock_time.error() };
	auto [month, mday, year] = *day;
	// Both adjustments below must stay inside an int.
	if (year < INT_MIN + 1900 || month == INT_MIN)
		return Failure{ Refusal(date_notation.invalid, Quote{ date }, "': ",
					year < INT_MIN + 1900 ? date_notation.names[2] : date_notation.names[0], " out of range") };
	std::tm wanted{};
	wanted.tm_year = year - 1900;
	wanted.tm_mon = month - 1;
	wanted.tm_mday = mday;
	wanted.tm_hour = (*clock_time)[0];
	wanted.tm_min = (*clock_time)[1];
	wanted.tm_sec = (*clock_time)[2];
	wanted.tm_isdst = -1;
	std::optional<Moment> moment = clock.moment(wanted);
	if (!moment)
		return Failure{ Refusal("moment '", Quote{ date }, " ", Quote{ time }, "' cannot be represented") };
	Converted converted{ Line("seconds since the Epoch: ", Decimal(moment->count)), moment->offset == 0 && !moment->dst };
	converted.line.append('\n');
	return converted;
}



}  // namespace

// Named outside this file too, by the fuzzing target.
extern const Program datetosecs;
constexpr Program datetosecs{
	"datetosecs", usage, help, 2, "expected MONTH/DAY/YEAR HOUR:MINUTE:SECOND", convert,
};

}  // namespace epochconv

int main(int argc, char *argv[])
{
	return epochconv::run_command(epochconv::datetosecs, argc, argv);
}
