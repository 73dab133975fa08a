// This file says what each program gives the library: its texts, and its
// conversion; and the texts and statuses both programs share.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "local_time.h"
#include "result.h"
#include "text.h"

namespace epochconv {

class GlibcZone;
class StreamZone;

// The arguments of one conversion: a single run's, or a stream line's
// fields; a program takes at most this many.
inline constexpr std::size_t max_operands = 2;
using Operands = std::span<const std::string_view>;

// How a conversion takes what it is given: as glibc reads it, which lets
// through text after the numbers, fields outside their ranges and local
// times that do not exist; or, on request, refusing them.
enum class Checking { AsGlibc, Strict };

// One line of output, its newline included.
using Line = Text<64>;

struct Converted {
	Line line;
	// The zone's offset there was 0, without daylight saving time: the
	// answer glibc gives for a zone it does not know.
	bool utc_like;
};

// The line, or why there is none.  A refusal's pieces are views into the
// operands, so it must be written before they go: in a stream, before the
// next line is read over them.
using Answer = Result<Converted, Refusal>;

// The exit statuses: every conversion made; an argument, a line, a write or
// the zone refused; the command line wrong.
enum class Status { Done = 0, Failed = 1, Usage = 2 };

// What a run or a stream says of a zone that glibc takes for UTC: a
// warning, or under --strict a refusal.
inline Message unknown_zone_warning(std::string_view tz)
{
	return Message("warning: unknown time zone '", quote(tz), "'; using UTC");
}
inline Refusal unknown_zone_refusal(std::string_view tz)
{
	return Refusal("unknown time zone '", Quoted{ tz }, "'");
}

// What a single run or a stream line gets for the first operand past those
// its conversion takes: a warning that it is ignored, or under --strict a
// refusal.
inline Message extra_operand_warning(std::string_view operand)
{
	return Message("warning: extra operand '", quote(operand), "' ignored");
}
inline Refusal extra_operand_refusal(std::string_view operand)
{
	return Refusal("extra operand '", Quoted{ operand }, "'");
}

// How many bytes from the start of a stream line the plain answer may
// read, its newline included: past the end of the input they are zeros.
inline constexpr std::size_t plain_reach = 24;

// What a plain answer made: how many bytes of the input it took, the
// line's newline included, and where what it wrote ends; none taken for a
// line it leaves to the conversion.
struct PlainAnswer {
	std::size_t taken;
	char *end;
};

struct Program {
	std::string_view name;
	std::string_view usage;    // the usage lines
	std::string_view help;     // what --help prints after them
	std::size_t operand_count;  // how many a conversion takes, at most max_operands
	std::string_view expects;  // what a stream line with fewer lacks
	std::string_view too_few;  // what a command line with some, but fewer, lacks
	// The conversion, compiled for each zone: once in a single run, for
	// each line in a stream.
	Answer (*convert_once)(Operands operands, GlibcZone &zone, Checking checking);
	Answer (*convert_each)(Operands operands, StreamZone &zone, Checking checking);
	// A stream line of the common form, as glibc reads it, answered whole
	// from the bytes at `line`, where it starts, of which plain_reach can
	// be read: its line written at `out`, which has room for a Line; none
	// for any other line, which convert then answers.
	PlainAnswer (*answer_plain)(const char *line, StreamZone &zone, char *out);

	Answer convert(Operands operands, GlibcZone &zone, Checking checking = Checking::AsGlibc) const
	{
		return convert_once(operands, zone, checking);
	}
	Answer convert(Operands operands, StreamZone &zone, Checking checking = Checking::AsGlibc) const
	{
		return convert_each(operands, zone, checking);
	}
};

}  // namespace epochconv
