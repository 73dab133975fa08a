// This file reads the six numbers of datetosecs's operands as sscanf's
// "%d/%d/%d" and "%d:%d:%d" read them: white space and a sign may come
// before each number, with any count of leading zeros; each separator must
// follow its number directly; text after the third number is ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ground/result.h"
#include "ground/text.h"

namespace epochconv {

using Numbers = std::array<int, 3>;

// Three numbers, and where their reading stopped: what follows is text
// after the third.
struct NumbersRead {
	Numbers numbers;
	std::size_t end;
};

// Why three numbers could not be read: which of them, and how.  `which`
// is also how many sscanf would have read before it stopped.
struct NumberFault {
	enum class Kind { Malformed, OutOfRange } kind;
	std::size_t which;
	bool operator==(const NumberFault &) const = default;
};

// The full reading: three numbers, each separator straight after its
// number.  Unlike sscanf, which leaves a number that does not fit an int
// undefined, such a number is said to be out of range.
Result<NumbersRead, NumberFault> read_each_number(std::string_view arg, char separator);

// The common form alone, in one pass: three numbers of one to nine digits,
// with no blank or sign, the first two each followed by the separator;
// none for anything else, which is left to the full reading.  Inline, as
// a stream's every line goes through it.
inline std::optional<NumbersRead> read_plain_numbers(std::string_view arg, char separator)
{
	const char *p = arg.data(), *end = p + arg.size();
	// The number at p, or -1 for none or for more than nine digits, which
	// might not fit an int; past nine digits n wraps, but the number is
	// then left to the full reading.
	auto number = [&p, end] {
		const char *first = p;
		unsigned n = 0;
		for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - 48u) <= 9; p++)
			n = n * 10 + digit;
		return p == first || p - first > 9 ? -1 : static_cast<int>(n);
	};
	auto separated = [&p, end, separator] { return p != end && *p++ == separator; };
	// Kept apart rather than in an array, so that they stay in registers.
	int first = number();
	if (first < 0 || !separated())
		return std::nullopt;
	int second = number();
	if (second < 0 || !separated())
		return std::nullopt;
	int third = number();
	if (third < 0)
		return std::nullopt;
	return NumbersRead{ { first, second, third }, static_cast<std::size_t>(p - arg.data()) };
}

// A stream line of the common form: "M/D/Y H:M:S" and its newline, each
// number of one or two digits but the year, of four, its date and time
// within their usual ranges and the year at least 1; and how many bytes
// it takes.  A year of fewer digits is warned of, so left to the full
// reading.
struct PlainDateTime {
	int year, month, day, hour, minute, second;
	std::size_t taken;
};

// Read from `line`, which has 24 bytes that can be read (at most 20 make
// the line), so that no number's reading checks for the end.
inline std::optional<PlainDateTime> read_plain_date_time(const char *line)
{
	const auto *p = reinterpret_cast<const unsigned char *>(line);
	// One or two digits, then `after`; -1 for anything else.
	auto small = [&p](unsigned char after) {
		unsigned first = p[0] - 48u, second = p[1] - 48u;
		if (first > 9)
			return -1;
		if (second > 9) {
			if (p[1] != after)
				return -1;
			p += 2;
			return static_cast<int>(first);
		}
		if (p[2] != after)
			return -1;
		p += 3;
		return static_cast<int>(first * 10 + second);
	};
	// Four digits, then a blank, read at once; -1 for anything else.
	auto year_number = [&p] {
		auto word = static_cast<std::uint32_t>(little_endian_word(reinterpret_cast<const char *>(p)));
		std::uint32_t digits = word - 0x30303030;
		if ((word & 0xf0f0f0f0) != 0x30303030 || ((word + 0x06060606) & 0xf0f0f0f0) != 0x30303030 || p[4] != ' ')
			return -1;
		std::uint32_t pairs = (digits * 10 + (digits >> 8)) & 0x00ff00ff;
		p += 5;
		return static_cast<int>((pairs & 0xff) * 100 + (pairs >> 16));
	};
	int month = small('/'), day = small('/'), year = year_number();
	int hour = small(':'), minute = small(':'), second = small('\n');
	if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || hour < 0 || hour > 23 || minute < 0 ||
	    minute > 59 || second < 0 || second > 59)
		return std::nullopt;
	return PlainDateTime{ year, month, day, hour, minute, second, static_cast<std::size_t>(p - reinterpret_cast<const unsigned char *>(line)) };
}

// The common form by its fast path, anything else by the full reading.
inline Result<NumbersRead, NumberFault> read_numbers(std::string_view arg, char separator,
						     Reading reading = Reading::Fast)
{
	if (reading == Reading::Fast)
		if (std::optional<NumbersRead> plain = read_plain_numbers(arg, separator))
			return *plain;
	return read_each_number(arg, separator);
}

}  // namespace epochconv
