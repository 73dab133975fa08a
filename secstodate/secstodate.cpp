// This file holds secstodate's texts and its conversion, which turns
// seconds since the Epoch into a local -fromtime= option line.
#include <climits>
#include <cstdint>

#include "secstodate.h"
#include "glibc/glibc_zone.h"
#include "count_and_line.h"
#include "stream/stream_zone.h"

namespace epochconv {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view usage =
	"usage: secstodate [--strict] [--] SECONDS\n"
	"       secstodate [--strict] [--blank] -\n"
	"       secstodate --help | --version | --zone-files\n";

constexpr std::string_view help =
	"\n"
	"Print a count of seconds since the Epoch (1970-01-01 00:00:00 UTC) as the\n"
	"local date and time, cut to the minute, on one line of two options:\n"
	"  -fromtime=MM/DD/YYYY -fromtime=HH:MM\n"
	"\n"
	"  SECONDS  decimal digits, after a - for a count before the Epoch; text\n"
	"           after them is ignored, with a warning\n"
	"  -        read a count from each line of standard input and print a\n"
	"           line for each\n"
	"  --blank  with -, print an empty line for each line refused\n"
	"  --zone-files\n"
	"           print what glibc reads for the zone here, for a recipe that\n"
	"           ships it: zone, posixrules or rule, each with its file or\n"
	"           text, every one ended by a NUL\n"
	"  --strict refuse text after the digits, a count whose local year is not\n"
	"           1 to 9999, such as one in milliseconds, an extra operand, and\n"
	"           a zone glibc reads otherwise than written\n"
	"\n"
	"A sign or white space before the digits is refused. Operands after the\n"
	"first are ignored, with a warning. -- ends the options.\n"
	"The time zone is TZ's if it is set, else the system's. A zone glibc cannot\n"
	"read is UTC, and a rule it reads only in part is as glibc reads it, each\n"
	"with a warning.\n"
	"\n"
	"Exit status: 0 printed, 1 invalid or out-of-range count or line, read or\n"
	"write error, 2 usage.\n"
	"\n"
	"Example: TZ=UTC0 secstodate 946684799\n";

constexpr std::string_view invalid = "invalid count of seconds '";

// Why a count was not read: a sign or white space before its digits,
// which strptime does not take, or no digits at all.
Refusal malformed(std::string_view arg)
{
	std::string_view rest = slice(arg, !arg.empty() && arg[0] == '-');
	std::size_t digits = 0;
	while (digits < rest.size() && (rest[digits] == '+' || rest[digits] == '-' || is_space(rest[digits])))
		digits++;
	if (digits > 0 && digits < rest.size() && is_digit(rest[digits])) {
		if (is_space(rest[0]))
			return Refusal(invalid, Quoted{ arg }, "': white space before the digits is not taken");
		return Refusal(invalid, Quoted{ arg }, "': a '", slice(rest, 0, 1), "' before the digits is not taken");
	}
	return Refusal(invalid, Quoted{ arg }, "': expected decimal digits");
}

// The line for a count, or why there is none.  Under --strict, text after
// the digits is refused, and so is a count whose local year lies outside
// 1 to 9999, the years of the line's form: a count in milliseconds, say.
// Else text after the digits is warned of.
template <TimeZone Zone>
Answer convert(Operands operands, Zone &zone, Checking checking, Warnings &warnings)
{
	std::string_view arg = operands[0];
	Result<CountRead, CountError> count = read_count(arg);
	if (!count && count.error() == CountError::Malformed)
		return Failure{ malformed(arg) };
	bool strict = checking == Checking::Strict;
	std::string_view after = count ? slice(arg, count->end) : std::string_view();
	if (strict && !after.empty())
		return Failure{ Refusal(invalid, Quoted{ arg }, "': text '", Quoted{ after }, "' after the digits") };
	std::optional<LocalTime> local = count ? zone.local_time(count->count) : std::nullopt;
	// %Y is tm_year + 1900, which must fit an int too.
	if (!local || local->civil.year > INT_MAX)
		return Failure{ Refusal(invalid, Quoted{ arg }, "': out of range") };
	if (strict && (local->civil.year < 1 || local->civil.year > 9999))
		return Failure{ Refusal(invalid, Quoted{ arg }, "': its year ", Number{ local->civil.year },
					" is not 1 to 9999") };
	if (!after.empty())
		warnings.add("count of seconds '", Quoted{ arg }, "': text '", Quoted{ after }, "' after the digits ignored");
	return Answer(MadeInPlace{}, [&](Converted &converted) {
		append_option_line(converted.line, local->civil);
		converted.offset = local->offset;
	});
}

// A plain line's answer, where its local time lies in the count's own UTC
// year: the conversion's answer, as the zone finds it.
// Inline into the loop that answers plain lines one after another.
[[gnu::always_inline]] inline PlainAnswer answer_plain(const char *line, StreamZone &zone, char *out)
{
	static_assert(plain_reach >= 24);
	std::optional<PlainCount> plain = read_plain_count(line);
	if (!plain)
		return {};
	std::optional<YearSecond> local = zone.plain_local(plain->count);
	if (!local)
		return {};
	return { plain->taken, write_plain_option_line(out, *local) };
}

}  // namespace

constexpr Program secstodate{ "secstodate", usage, help, 1, "expected SECONDS", "", "", convert<GlibcZone>,
			      convert<StreamZone>, answer_plain, answer_plain_lines<answer_plain> };
static_assert(secstodate.operand_count <= max_operands);

}  // namespace epochconv
