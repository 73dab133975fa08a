// datetosecs: print a local date and time as seconds since the Epoch.
#include <array>
#include <climits>
#include <cstdint>
#include <ctime>

#include "command.h"
#include "program.h"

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

using Numbers = std::array<int, 3>;

// Why three numbers could not be read: which of them, and how.
struct NumberFault {
	enum class Kind { Malformed, OutOfRange } kind;
	std::size_t which;
};

// One number by the rules of sscanf's "%d", from `at` in text: white space
// and a sign may come first.  Unlike sscanf, a number that does not fit an
// int is said to be out of range: sscanf's behaviour for one is undefined.
Result<int, NumberFault::Kind> read_number(std::string_view text, std::size_t &at)
{
	std::size_t i = at;
	// Most numbers follow their separator straight away.
	while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ' && is_space(text[i]))
		i++;
	bool minus = i < text.size() && text[i] == '-';
	if (i < text.size() && (text[i] == '-' || text[i] == '+'))
		i++;
	std::size_t first = i;
	std::uint64_t magnitude = 0;
	// Past the eleventh digit the count wraps, as unsigned numbers do, but
	// it is out of range anyway.
	for (unsigned digit; i < text.size() && (digit = static_cast<unsigned char>(text[i]) - 48u) <= 9; i++)
		magnitude = magnitude * 10 + digit;
	at = i;
	if (i == first)
		return Failure{ NumberFault::Kind::Malformed };
	std::uint64_t limit = minus ? std::uint64_t{ INT_MAX } + 1 : INT_MAX;
	if (i - first > 11 || magnitude > limit)
		return Failure{ NumberFault::Kind::OutOfRange };
	return static_cast<int>(minus ? 0 - magnitude : magnitude);
}

// The common form, in one pass: three numbers of one to nine digits, which
// fit an int, the first two each followed by the separator.  Anything
// else is left to the full reading.  The numbers are kept apart rather
// than in an array, so that they stay in registers.
std::optional<Numbers> read_plain_numbers(std::string_view arg, char separator)
{
	const char *p = arg.data(), *end = p + arg.size();
	// The number at p, or -1; past nine digits n wraps, but the number is
	// left to the full reading anyway.
	auto number = [&p, end] {
		const char *first = p;
		unsigned n = 0;
		for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - 48u) <= 9; p++)
			n = n * 10 + digit;
		return p == first || p - first > 9 ? -1 : static_cast<int>(n);
	};
	auto separated = [&p, end, separator] { return p != end && *p++ == separator; };
	int first = number();
	if (first < 0 || !separated())
		return std::nullopt;
	int second = number();
	if (second < 0 || !separated())
		return std::nullopt;
	int third = number();
	if (third < 0)
		return std::nullopt;
	return Numbers{ first, second, third };
}

// Three numbers, each separator straight after its number; text after the
// third is ignored.
Result<Numbers, NumberFault> read_numbers(std::string_view arg, char separator)
{
	if (std::optional<Numbers> plain = read_plain_numbers(arg, separator))
		return *plain;
	Numbers numbers{};
	std::size_t at = 0;
	for (std::size_t i = 0; i < 3; i++) {
		if (i > 0 && (at == arg.size() || arg[at++] != separator))
			return Failure{ NumberFault{ NumberFault::Kind::Malformed, i } };
		Result<int, NumberFault::Kind> number = read_number(arg, at);
		if (!number)
			return Failure{ NumberFault{ number.error(), i } };
		numbers[i] = *number;
	}
	return numbers;
}

Refusal refusal(std::string_view arg, const Notation &notation, const NumberFault &fault)
{
	if (fault.kind == NumberFault::Kind::Malformed)
		return Refusal(notation.invalid, Quote{ arg }, "': expected ", notation.form);
	return Refusal(notation.invalid, Quote{ arg }, "': ", notation.names[fault.which], " out of range");
}

// The line for a date and a time, or why there is none.
Answer convert(Operands operands, Clock &clock)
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
	return Answer(MadeInPlace{}, [&moment] {
		Converted converted{ Line("seconds since the Epoch: "), moment->offset == 0 && !moment->dst };
		converted.line.append_decimal(moment->count).append('\n');
		return converted;
	});
}

}  // namespace

// Named outside this file too, by the fuzzing target.
extern const Program datetosecs;
constexpr Program datetosecs{
	"datetosecs", usage, help, 2, "expected MONTH/DAY/YEAR HOUR:MINUTE:SECOND",
	"expected the date and the time as two arguments", convert,
};

}  // namespace epochconv

int main(int argc, char *argv[])
{
	return epochconv::run_command(epochconv::datetosecs, argc, argv);
}
