// secstodate: print seconds since the Epoch as a local -fromtime= option line.
#include <charconv>
#include <climits>
#include <cstdint>

#include "command.h"
#include "program.h"

namespace epochconv {
namespace {

constexpr std::string_view usage =
	"usage: secstodate [--] SECONDS\n"
	"       secstodate -\n"
	"       secstodate --help | --version\n";

constexpr std::string_view help =
	"\n"
	"Print a count of seconds since the Epoch (1970-01-01 00:00:00 UTC) as the\n"
	"local date and time, cut to the minute, in the form\n"
	"  -fromtime=MM/DD/YYYY -fromtime=HH:MM\n"
	"\n"
	"  SECONDS  decimal digits, after a - for a count before the Epoch; text\n"
	"           after them is ignored\n"
	"  -        read a count from each line of standard input and print a\n"
	"           line for each\n"
	"\n"
	"-- ends the options. The time zone is TZ's if it is set, else the\n"
	"system's; an unknown zone is UTC, with a warning.\n"
	"\n"
	"Exit status: 0 printed, 1 invalid or out-of-range count or line, read or\n"
	"write error, 2 usage.\n"
	"\n"
	"Example: TZ=UTC0 secstodate 946684799\n";

// The count as strptime's "%s" reads it: decimal digits, here after a -
// for a count before the Epoch, and what follows them ignored.  It must
// fit a 64-bit time_t, from -2^63 to 2^63 - 1.
enum class CountError { Malformed, OutOfRange };
Result<std::int64_t, CountError> read_count(std::string_view arg)
{
	bool minus = !arg.empty() && arg[0] == '-';
	std::string_view digits = slice(arg, minus);
	if (digits.empty() || !is_digit(digits[0]))
		return Failure{ CountError::Malformed };
	std::uint64_t magnitude = 0;
	auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
	std::uint64_t limit = minus ? std::uint64_t{ 1 } << 63 : (std::uint64_t{ 1 } << 63) - 1;
	if (error != std::errc() || magnitude > limit)
		return Failure{ CountError::OutOfRange };
	return minus ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

void two_digits(Line &line, int n)
{
	line.append(static_cast<char>('0' + n / 10)).append(static_cast<char>('0' + n % 10));
}

// The line for a count, or why there is none.
Answer convert(Operands operands, Clock &clock)
{
	std::string_view arg = operands[0];
	Result<std::int64_t, CountError> count = read_count(arg);
	if (!count && count.error() == CountError::Malformed)
		return Failure{ Refusal("invalid count of seconds '", Quote{ arg }, "': expected decimal digits") };
	std::optional<LocalTime> local = count ? clock.local(*count) : std::nullopt;
	// %Y is tm_year + 1900, which must fit an int too.
	if (!local || local->civil.year > INT_MAX)
		return Failure{ Refusal("invalid count of seconds '", Quote{ arg }, "': out of range") };
	const Civil &c = local->civil;
	Converted converted{ Line("-fromtime="), local->offset == 0 && !local->dst };
	Line &line = converted.line;
	two_digits(line, c.month);
	line.append('/');
	two_digits(line, c.day);
	line.append("/", Decimal(c.year), " -fromtime=");
	two_digits(line, c.hour);
	line.append(':');
	two_digits(line, c.minute);
	line.append('\n');
	return converted;
}



}  // namespace

// Named outside this file too, by the fuzzing target.
extern const Program secstodate;
constexpr Program secstodate{ "secstodate", usage, help, 1, "expected SECONDS", convert };

}  // namespace epochconv

int main(int argc, char *argv[])
{
	return epochconv::run_command(epochconv::secstodate, argc, argv);
}
