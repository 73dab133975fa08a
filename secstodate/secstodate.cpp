// secstodate: print seconds since the Epoch as a local -fromtime= option line.
#include <climits>
#include <cstdint>

#include "command.h"
#include "program.h"

namespace epochconv {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view usage =
	"usage: secstodate [--] SECONDS\n"
	"       secstodate [--blank] -\n"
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
	"  --blank  with -, print an empty line for each line refused\n"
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
	std::size_t first = minus, i = first;
	if (i == arg.size() || !is_digit(arg[i]))
		return Failure{ CountError::Malformed };
	while (i < arg.size() && arg[i] == '0')
		i++;
	// Nineteen digits fit 64 bits unsigned, and any twenty are past 2^63;
	// past them the count wraps, as unsigned numbers do, but is refused.
	std::size_t significant = i;
	std::uint64_t magnitude = 0;
	for (Digits eight; i + 8 <= arg.size() && (eight = eight_digits(arg.data() + i)).count == 8; i += 8)
		magnitude = magnitude * 100000000 + eight.value;
	for (; i < arg.size() && is_digit(arg[i]); i++)
		magnitude = magnitude * 10 + static_cast<unsigned>(arg[i] - '0');
	std::uint64_t limit = minus ? std::uint64_t{ 1 } << 63 : (std::uint64_t{ 1 } << 63) - 1;
	if (i - significant > 19 || magnitude > limit)
		return Failure{ CountError::OutOfRange };
	return minus ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// The option line of a local time: the month, the day, the hour and the
// minute two digits each, the year as many as it has, at most 46 bytes.
// Written in place at a pointer, which stays in a register as a line's
// size would not.
Line option_line(const Civil &c)
{
	Line line;
	line.append_in_place([&c](char *p) {
		// Pieces of a size the compiler knows are each a load and a store.
		auto literal = [&p](const auto &piece) {
			__builtin_memcpy(p, piece, sizeof piece - 1);
			p += sizeof piece - 1;
		};
		auto two = [&p](std::int64_t n) {
			__builtin_memcpy(p, digit_pairs.data() + 2 * n, 2);
			p += 2;
		};
		literal("-fromtime=");
		two(c.month);
		*p++ = '/';
		two(c.day);
		*p++ = '/';
		if (c.year >= 1000 && c.year <= 9999) {
			two(c.year / 100);
			two(c.year % 100);
		} else {
			p = write_decimal(p, c.year);
		}
		literal(" -fromtime=");
		two(c.hour);
		*p++ = ':';
		two(c.minute);
		*p++ = '\n';
		return p;
	});
	return line;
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
	bool utc_like = local->offset == 0 && !local->dst;
	return Answer(MadeInPlace{}, [&] { return Converted{ option_line(local->civil), utc_like }; });
}

}  // namespace

// Named outside this file too, by the fuzzing target.
extern const Program secstodate;
constexpr Program secstodate{ "secstodate", usage, help, 1, "expected SECONDS", "", convert };

}  // namespace epochconv

int main(int argc, char *argv[])
{
	return epochconv::run_command(epochconv::secstodate, argc, argv);
}
