// This file reads secstodate's count as strptime's "%s" reads it, and
// writes its line as strftime writes "-fromtime=%m/%d/%Y -fromtime=%H:%M":
// inline, as a stream's every line goes through both.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ground/calendar.h"
#include "command/program.h"
#include "ground/result.h"
#include "ground/text.h"

namespace epochconv {

enum class CountError { Malformed, OutOfRange };

// The count, and where its digits end: what follows is text after them.
struct CountRead {
	std::int64_t count;
	std::size_t end;
};

// Decimal digits, here after a - for a count before the Epoch, with any
// count of leading zeros, and what follows them ignored.  The count must
// fit a 64-bit time_t, from -2^63 to 2^63 - 1: strptime's own reading of
// a larger one is undefined.
inline Result<CountRead, CountError> read_count(std::string_view arg, Reading reading = Reading::Fast)
{
	bool minus = !arg.empty() && arg[0] == '-';
	std::size_t first = minus, i = first;
	if (i == arg.size() || !is_digit(arg[i]))
		return Failure{ CountError::Malformed };
	while (i < arg.size() && arg[i] == '0')
		i++;
	// Nineteen digits fit 64 bits unsigned, and any twenty are past 2^63;
	// past them the magnitude wraps, as unsigned numbers do, but the count
	// is refused by its length.
	std::size_t significant = i;
	std::uint64_t magnitude = 0;
	if (reading == Reading::Fast)
		for (Digits eight; i + 8 <= arg.size() && (eight = leading_digits(arg.data() + i)).count == 8; i += 8)
			magnitude = magnitude * 100000000 + eight.value;
	for (; i < arg.size() && is_digit(arg[i]); i++)
		magnitude = magnitude * 10 + static_cast<unsigned>(arg[i] - '0');
	std::uint64_t limit = minus ? std::uint64_t{ 1 } << 63 : (std::uint64_t{ 1 } << 63) - 1;
	if (i - significant > 19 || magnitude > limit)
		return Failure{ CountError::OutOfRange };
	return CountRead{ minus ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude), i };
}

// A stream line of the common form: a count of one to twelve digits,
// after a - or not, and its newline; and how many bytes it takes.
struct PlainCount {
	std::int64_t count;
	std::size_t taken;
};

// Read from `line`, which has 24 bytes that can be read (at most 14 make
// the line), so that no digit's reading checks for the end.
inline std::optional<PlainCount> read_plain_count(const char *line)
{
	const char *p = line;
	bool minus = *p == '-';
	p += minus;
	// Eight digits at once where there are as many, the rest one by one.
	std::int64_t count = 0;
	if (Digits eight = leading_digits(p); eight.count == 8) {
		count = static_cast<std::int64_t>(eight.value);
		p += 8;
	}
	const char *digits = line + minus;
	for (unsigned digit; p - digits <= 12 && (digit = static_cast<unsigned char>(*p) - 48u) <= 9; p++)
		count = count * 10 + digit;
	if (p == digits || p - digits > 12 || *p != '\n')
		return std::nullopt;
	return PlainCount{ minus ? -count : count, static_cast<std::size_t>(p + 1 - line) };
}

// The option line of a local time at p, its newline included: the month,
// the day, the hour and the minute two digits each, the year as many as
// it has, with a minus sign before year 0, at most 46 bytes.  Returns its
// end; it may write up to decimal_words_room bytes past the year.
[[gnu::always_inline]] inline char *write_option_line(char *p, const Civil &c)
{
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
		p = write_decimal_words(p, c.year);
	}
	literal(" -fromtime=");
	two(c.hour);
	*p++ = ':';
	two(c.minute);
	*p++ = '\n';
	return p;
}

// The option line added to an empty Line, written in place at a pointer,
// which stays in a register as a line's size would not.
inline void append_option_line(Line &line, const Civil &c)
{
	static_assert(sizeof "-fromtime=MM/DD/" - 1 + decimal_words_room + sizeof " -fromtime=HH:MM" <= Line::capacity);
	line.append_in_place([&c](char *p) { return write_option_line(p, c); });
}

}  // namespace epochconv
