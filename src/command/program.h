// This file says what each program gives the library: its texts, and its
// conversion; and the texts and statuses both programs share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>

#include "glibc/loaded_zone.h"
#include "ground/local_time.h"
#include "ground/result.h"
#include "ground/text.h"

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

// What conversions warn of where they answer all the same, as what is
// most often a typo: at most one for each operand of a conversion, kept
// by its caller, who writes them where the answer stands and clears them
// for the next, so that an answer stays small enough to copy in place.
class Warnings {
public:
	// Made without zeroing the notes, which only count_ of are read.
	Warnings() {}
	template <typename... Parts>
	void add(const Parts &...parts)
	{
		if (count_ < max_operands)
			new (&notes_[count_++]) Warning(parts...);
	}
	std::span<const Warning> all() const { return { notes_, count_ }; }
	void clear() { count_ = 0; }

private:
	Warning notes_[max_operands];
	std::size_t count_ = 0;
};

struct Converted {
	Line line;
	// The zone's offset there: an answer of UTC may come of a zone glibc
	// read otherwise than its user meant.
	UtcOffset offset;
};

// The line, or why there is none.  The pieces of a refusal or a warning
// are views into the operands, so it must be written before they go: in a
// stream, before the next line is read over them.
using Answer = Result<Converted, Refusal>;
static_assert(sizeof(Answer) <= 128, "an answer is copied without a call to memcpy");

// The exit statuses: every conversion made; an argument, a line, a write or
// the zone refused; the command line wrong.
enum class Status { Done = 0, Failed = 1, Usage = 2 };

// What a run or a stream says of a zone that glibc reads otherwise than its
// user would expect, and what glibc does then where that is a warning:
// under --strict, a refusal.
inline Words zone_fault_words(const LoadedZone &zone, std::string_view then)
{
	std::string_view tz = zone.files.setting.tz;
	switch (zone.fault) {
	case ZoneFault::Unknown:
		return Words("unknown time zone '", Quoted{ tz }, "'", then);
	case ZoneFault::SystemZoneUnread:
		return Words(zone.files.path.view(), " is not a time zone file", then);
	case ZoneFault::RuleInPart:
		return Words("time zone rule '", Quoted{ tz }, "' is read only up to '", Quoted{ zone.rule->unread }, "'", then);
	case ZoneFault::None:
		break;
	}
	return Words();
}
inline Warning zone_warning(const LoadedZone &zone)
{
	using namespace std::string_view_literals;
	bool in_part = zone.fault == ZoneFault::RuleInPart;
	return zone_fault_words(zone, in_part ? "; its daylight saving time is not as written"sv : "; using UTC"sv);
}
inline Refusal zone_refusal(const LoadedZone &zone)
{
	return zone_fault_words(zone, {});
}

// The zone as a message names it: TZ where it is set, else the system's
// zone file.
inline std::string_view zone_name(const LoadedZone &zone)
{
	const ZoneSetting &setting = zone.files.setting;
	return setting.kind == ZoneSetting::Kind::SystemDefault ? setting.name : setting.tz;
}

// Whether the zone has a second of 60, where its file counts leap seconds.
inline bool counts_leap_seconds(const LoadedZone &zone)
{
	return zone.tzif && zone.tzif->leap_second_count() > 0;
}

// What a single run or a stream line gets for the first operand past those
// its conversion takes: a warning that it is ignored, or under --strict a
// refusal.
inline Warning extra_operand_warning(std::string_view operand)
{
	return Warning("extra operand '", Quoted{ operand }, "' ignored");
}
inline Refusal extra_operand_refusal(std::string_view operand)
{
	return Refusal("extra operand '", Quoted{ operand }, "'");
}

// A warning as it is written, after the program's name and a line's number.
inline Message warning_text(const Warning &warning)
{
	return Message("warning: ", warning.text());
}

// How many bytes from the start of a stream line the plain answer may
// read, its newline included: past the end of the input they are zeros.
inline constexpr std::size_t plain_reach = 24;

// What a plain answer made: how many bytes of the input it took, the
// line's newline included, and where what it wrote ends; none taken and
// no end for a line it leaves to the conversion.
struct PlainAnswer {
	std::size_t taken;
	char *end;
};

// Where the plain lines that follow one another in the input are answered
// one after another, and what they made: the bytes taken and the lines,
// and where what was written ends.
struct PlainLines {
	const char *from, *to;  // the input held, of which plain_reach past each line's start can be read
	char *out, *out_end;    // where the answers go
	std::uint64_t most;     // the lines that may be answered
};
struct PlainLinesAnswered {
	std::size_t taken;
	std::uint64_t lines;
	char *end;
};

// Each plain line of `lines` answered by `answer`, up to the first it
// leaves to the conversion, the end of what can be read for one, or the
// last room for an answer: in one loop, compiled for each program, so
// that a stream's common line costs no call of its own.  The loop runs
// in rounds of as many lines as surely fit what is held and the room
// left, as a line takes plain_reach bytes at most and writes a Line at
// most, so that each line checks only its count; a line whose year the
// zone had yet to index is answered again once it has.
template <PlainAnswer (*answer)(const char *line, StreamZone &zone, char *out), typename Zone = StreamZone>
PlainLinesAnswered answer_plain_lines(const PlainLines &lines, Zone &zone)
{
	const char *at = lines.from;
	char *out = lines.out;
	std::uint64_t n = 0;
	auto fitting = [](std::ptrdiff_t bytes, std::size_t most_each) -> std::uint64_t {
		return bytes < static_cast<std::ptrdiff_t>(most_each) ? 0 : static_cast<std::size_t>(bytes) / most_each;
	};
	for (;;) {
		std::uint64_t round = std::min({ lines.most - n, fitting(lines.to - at, plain_reach),
						 fitting(lines.out_end - out, Line::capacity) });
		if (round == 0)
			break;
		for (std::uint64_t left = round; left > 0;) {
			PlainAnswer answered = answer(at, zone, out);
			if (answered.end == nullptr) {
				if (zone.index_noted_year())
					continue;
				return { static_cast<std::size_t>(at - lines.from), n + round - left, out };
			}
			at += answered.taken;
			out = answered.end;
			left--;
		}
		n += round;
	}
	return { static_cast<std::size_t>(at - lines.from), n, out };
}

struct Program {
	std::string_view name;
	std::string_view usage;    // the usage lines
	std::string_view help;     // what --help prints after them
	std::size_t operand_count;  // how many a conversion takes, at most max_operands
	std::string_view expects;  // what a stream line with fewer lacks
	std::string_view lacks;    // what one with some, but fewer, lacks after them
	std::string_view too_few;  // what a command line with some, but fewer, lacks
	// The conversion, compiled for each zone: once in a single run, for
	// each line in a stream.
	Answer (*convert_once)(Operands operands, GlibcZone &zone, Checking checking, Warnings &warnings);
	Answer (*convert_each)(Operands operands, StreamZone &zone, Checking checking, Warnings &warnings);
	// A stream line of the common form, as glibc reads it, answered whole
	// from the bytes at `line`, where it starts, of which plain_reach can
	// be read: its line written at `out`, which has room for a Line; none
	// for any other line, which convert then answers.  And the lines of
	// the common form that follow one another, answered so in one loop.
	PlainAnswer (*answer_plain)(const char *line, StreamZone &zone, char *out);
	PlainLinesAnswered (*answer_plain_lines)(const PlainLines &lines, StreamZone &zone);

	// The conversion's answer, and its warnings added to those given.
	Answer convert(Operands operands, GlibcZone &zone, Warnings &warnings, Checking checking = Checking::AsGlibc) const
	{
		return convert_once(operands, zone, checking, warnings);
	}
	Answer convert(Operands operands, StreamZone &zone, Warnings &warnings, Checking checking = Checking::AsGlibc) const
	{
		return convert_each(operands, zone, checking, warnings);
	}
};

}  // namespace epochconv
