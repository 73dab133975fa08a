// This file reads the six numbers of datetosecs's operands as sscanf's
// "%d/%d/%d" and "%d:%d:%d" read them: white space and a sign may come
// before each number, with any count of leading zeros; each separator must
// follow its number directly; text after the third number is ignored.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
	bool operator==(const PlainDateTime &) const = default;
};

// Whether numbers read from a plain line lie within their usual ranges.
constexpr bool plain_ranges(int month, int day, int year, int hour, int minute, int second)
{
	return static_cast<unsigned>(month - 1) < 12 && static_cast<unsigned>(day - 1) < 31 && year >= 1 &&
	       static_cast<unsigned>(hour) <= 23 && static_cast<unsigned>(minute) <= 59 && static_cast<unsigned>(second) <= 59;
}

// Read from `line`, which has 24 bytes that can be read (at most 20 make
// the line), so that no number's reading checks for the end: a number
// at a time, a byte at a time.
inline std::optional<PlainDateTime> read_plain_date_time_by_bytes(const char *line)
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
	if (!plain_ranges(month, day, year, hour, minute, second))
		return std::nullopt;
	return PlainDateTime{ year, month, day, hour, minute, second, static_cast<std::size_t>(p - reinterpret_cast<const unsigned char *>(line)) };
}


#if defined(__SSE2__)
// Where the separators of a plain line lie, for each way its five small
// numbers may have one digit or two: the separators as bits, from the
// line's first byte, and the bytes they are; where each number's last
// digit lies, and the year's second; and the line's length.  Kept by a
// hash of the bits, so that a line's are found with one multiply.
struct alignas(128) PlainLayout {
	std::uint32_t separators;  // 0 for a slot of no layout
	std::uint8_t month, day, year_high, year, hour, minute, second, taken;
	alignas(16) std::array<char, 16> low;   // the separators among bytes 0 to 15, zeros elsewhere
	alignas(16) std::array<char, 16> high;  // those among bytes 8 to 23
	// The least and the most each number may be, at its last digit, and
	// 0 and 255 elsewhere: bytes 0 to 15, then 8 to 23, of which 8 to 15
	// are left to the first.
	alignas(16) std::array<std::uint8_t, 16> least_low, least_high, most_low, most_high;
};

constexpr std::size_t plain_layout_slot(std::uint32_t separators)
{
	return static_cast<std::uint32_t>(separators * 0x2822f4e7u) >> 26;
}

inline constexpr auto plain_layouts = [] {
	std::array<PlainLayout, 64> layouts{};
	for (unsigned form = 0; form < 32; form++) {
		auto digits = [form](unsigned number) { return 1u + (form >> number & 1); };
		std::array<unsigned, 6> at{};
		at[0] = digits(0);
		at[1] = at[0] + 1 + digits(1);
		at[2] = at[1] + 5;
		at[3] = at[2] + 1 + digits(2);
		at[4] = at[3] + 1 + digits(3);
		at[5] = at[4] + 1 + digits(4);
		PlainLayout layout{};
		for (std::size_t i = 0; i < at.size(); i++) {
			char separator = "// ::\n"[i];
			layout.separators |= 1u << at[i];
			if (at[i] < 16)
				layout.low[at[i]] = separator;
			if (at[i] >= 8)
				layout.high[at[i] - 8] = separator;
		}
		auto before = [](unsigned end) { return static_cast<std::uint8_t>(end - 1); };
		layout.month = before(at[0]);
		layout.day = before(at[1]);
		layout.year_high = before(at[2] - 2);
		layout.year = before(at[2]);
		layout.hour = before(at[3]);
		layout.minute = before(at[4]);
		layout.second = before(at[5]);
		layout.taken = static_cast<std::uint8_t>(at[5] + 1);
		layout.most_low.fill(255);
		layout.most_high.fill(255);
		auto bound = [&layout](std::uint8_t at_digit, std::uint8_t least, std::uint8_t most) {
			if (at_digit < 16) {
				layout.least_low[at_digit] = least;
				layout.most_low[at_digit] = most;
			}
			if (at_digit >= 16) {
				layout.least_high[at_digit - 8u] = least;
				layout.most_high[at_digit - 8u] = most;
			}
		};
		bound(layout.month, 1, 12);
		bound(layout.day, 1, 31);
		bound(layout.hour, 0, 23);
		bound(layout.minute, 0, 59);
		bound(layout.second, 0, 59);
		layouts[plain_layout_slot(layout.separators)] = layout;
	}
	return layouts;
}();
// Each layout in a slot of its own.
static_assert(std::count_if(plain_layouts.begin(), plain_layouts.end(),
			    [](const PlainLayout &layout) { return layout.separators != 0; }) == 32);

// The same, 16 bytes at a time: the digits found by compares, the line's
// end by its first newline, and its layout by the separators before it;
// then every byte's value with ten times the one before it, which at the
// last digit of a number of one or two is the number.
inline std::optional<PlainDateTime> read_plain_date_time_by_vectors(const char *line)
{
	auto load = [](const char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
	// Bits for the bytes 0 to 23 from those of 0 to 15 and 8 to 23.
	auto bits = [](__m128i low, __m128i high) {
		return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
		       static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 8;
	};
	__m128i low = load(line), high = load(line + 8);
	__m128i low_values = _mm_sub_epi8(low, _mm_set1_epi8('0')), high_values = _mm_sub_epi8(high, _mm_set1_epi8('0'));
	__m128i nine = _mm_set1_epi8(9), newline = _mm_set1_epi8('\n');
	__m128i low_digits = _mm_cmpeq_epi8(_mm_min_epu8(low_values, nine), low_values);
	__m128i high_digits = _mm_cmpeq_epi8(_mm_min_epu8(high_values, nine), high_values);
	// A plain line's newline lies at byte 14 at least, so that only the
	// high bytes are searched for it: one before is not among the
	// separators of any layout.
	std::uint32_t newlines = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, newline))) << 8;
	std::uint32_t first_newline = newlines & (0 - newlines);
	std::uint32_t separators = ~bits(low_digits, high_digits) & (2 * first_newline - 1);
	const PlainLayout &layout = plain_layouts[plain_layout_slot(separators)];
	if (layout.separators != separators)
		return std::nullopt;
	auto pattern = [](const auto &bytes) { return _mm_load_si128(reinterpret_cast<const __m128i *>(bytes.data())); };
	std::uint32_t matching = bits(_mm_cmpeq_epi8(low, pattern(layout.low)), _mm_cmpeq_epi8(high, pattern(layout.high)));
	if ((matching & separators) != separators)
		return std::nullopt;
	// Digits are below 10, so that each byte times ten stays in its byte.
	auto pairs = [](__m128i values, __m128i digits) {
		__m128i own = _mm_and_si128(values, digits);
		return _mm_add_epi8(own, _mm_mullo_epi16(_mm_slli_si128(own, 1), _mm_set1_epi16(10)));
	};
	__m128i low_pairs = pairs(low_values, low_digits), high_pairs = pairs(high_values, high_digits);
	// Each number within its range: no byte below its least or above its
	// most, as the differences that saturate at 0 show.
	auto outside = [&pattern](__m128i numbers, const auto &least, const auto &most) {
		return _mm_or_si128(_mm_subs_epu8(pattern(least), numbers), _mm_subs_epu8(numbers, pattern(most)));
	};
	__m128i beyond = _mm_or_si128(outside(low_pairs, layout.least_low, layout.most_low),
				      outside(high_pairs, layout.least_high, layout.most_high));
	if (_mm_movemask_epi8(_mm_cmpeq_epi8(beyond, _mm_setzero_si128())) != 0xffff)
		return std::nullopt;
	// The high bytes' first lacks the byte before it: the low ones' are
	// stored over it.
	alignas(16) std::uint8_t pair[24];
	_mm_storeu_si128(reinterpret_cast<__m128i *>(pair + 8), high_pairs);
	_mm_store_si128(reinterpret_cast<__m128i *>(pair), low_pairs);
	int year = pair[layout.year_high] * 100 + pair[layout.year];
	if (year == 0)
		return std::nullopt;
	return PlainDateTime{ year, pair[layout.month], pair[layout.day], pair[layout.hour], pair[layout.minute], pair[layout.second], layout.taken };
}
#endif

// The plain line's reading: by vectors where the machine has them, else
// by bytes.
#if defined(__SSE2__)
inline constexpr auto read_plain_date_time = read_plain_date_time_by_vectors;
#else
inline constexpr auto read_plain_date_time = read_plain_date_time_by_bytes;
#endif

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
