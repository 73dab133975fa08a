// This file reads secstodate's count as strptime's "%s" reads it, and
// writes its line as strftime writes "-fromtime=%m/%d/%Y -fromtime=%H:%M":
// inline, as a stream's every line goes through both.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// the line), so that no digit's reading checks for the end: a word of
// digits at a time.
inline std::optional<PlainCount> read_plain_count_by_words(const char *line)
{
	bool minus = *line == '-';
	const char *digits = line + minus;
	// Eight digits at once, then four more.
	Digits first = leading_digits(digits);
	if (first.count == 0)
		return std::nullopt;
	std::uint64_t count = first.value;
	std::size_t length = first.count;
	if (length == 8) {
		Digits more = leading_four_digits(digits + 8);
		count = count * powers_of_ten[more.count] + more.value;
		length += more.count;
	}
	if (digits[length] != '\n')
		return std::nullopt;
	auto value = static_cast<std::int64_t>(count);
	return PlainCount{ minus ? -value : value, length + minus + 1 };
}

#if defined(__SSE2__)
// 5^-k modulo 2^64, k from 0 to 15: a multiple of 10^k shifted right by k
// and times this is the multiple, exactly.
inline constexpr auto inverse_powers_of_five = [] {
	std::array<std::uint64_t, 16> inverses{};
	// 5 times its inverse is 1 modulo 2^64: the inverse by Newton's
	// iteration x(2 - 5x), each step doubling the bits that are right.
	std::uint64_t inverse = 5;
	for (int i = 0; i < 6; i++)
		inverse *= 2 - 5 * inverse;
	inverses[0] = 1;
	for (std::size_t k = 1; k < inverses.size(); k++)
		inverses[k] = inverses[k - 1] * inverse;
	return inverses;
}();

// The 16 bytes from `line` that lie before byte n, 0 to 16, as all ones,
// each mask aligned for a vector load.
alignas(16) inline constexpr auto bytes_before = [] {
	std::array<std::array<std::uint8_t, 16>, 17> masks{};
	for (std::size_t n = 0; n < masks.size(); n++)
		for (std::size_t i = 0; i < n; i++)
			masks[n][i] = 0xff;
	return masks;
}();

// The same, 16 bytes at a time: the digits found by compares, and their
// value read as 16 digits, the bytes from the first that is not one on
// as zeros, which is the count times a power of ten, divided by it.
inline std::optional<PlainCount> read_plain_count_by_vectors(const char *line)
{
	__m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line));
	__m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
	__m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
	unsigned minus = *line == '-';
	auto digits = static_cast<std::uint32_t>(_mm_movemask_epi8(digit));
	auto end = static_cast<unsigned>(std::countr_zero(~digits >> minus << minus));
	unsigned length = end - minus;
	if (length - 1 >= 12 || line[end] != '\n')
		return std::nullopt;
	__m128i own = _mm_and_si128(_mm_and_si128(values, digit),
				    _mm_load_si128(reinterpret_cast<const __m128i *>(bytes_before[end].data())));
	// Pairs, fours, then eights, each a multiply-add of neighbours.
	__m128i zero = _mm_setzero_si128();
	__m128i tens = _mm_set1_epi32(0x0001000a), hundreds = _mm_set1_epi32(0x00010064),
		ten_thousands = _mm_set1_epi32(0x00012710);
	__m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(own, zero), tens),
					_mm_madd_epi16(_mm_unpackhi_epi8(own, zero), tens));
	__m128i fours = _mm_madd_epi16(pairs, hundreds);
	__m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), ten_thousands);
	auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
	auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(eights, 1)));
	std::uint64_t times = std::uint64_t{ high } * 100000000 + low;
	unsigned zeros = 16 - end;
	auto count = static_cast<std::int64_t>((times >> zeros) * inverse_powers_of_five[zeros]);
	return PlainCount{ minus ? -count : count, end + 1 };
}
#endif

// The plain count's reading: by vectors where the machine has them, else
// by words.
#if defined(__SSE2__)
inline constexpr auto read_plain_count = read_plain_count_by_vectors;
#else
inline constexpr auto read_plain_count = read_plain_count_by_words;
#endif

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

// "e=MM/DD/" for each day of a year, by whether it is a leap year: the
// end of the first option's name, then the date's month and day, a word
// to copy.
inline constexpr auto date_words = [] {
	std::array<std::array<std::array<char, 8>, 366>, 2> words{};
	for (std::size_t leap = 0; leap < 2; leap++)
		for (std::size_t day = 0; day < 366; day++) {
			MonthDay date = month_days[leap][day];
			words[leap][day] = { 'e', '=', digit_pairs[2u * date.month], digit_pairs[2u * date.month + 1], '/',
					     digit_pairs[2u * date.day], digit_pairs[2u * date.day + 1], '/' };
		}
	return words;
}();

// "HH:MM\n" for each minute of a day, a word to copy.
inline constexpr auto clock_words = [] {
	std::array<std::array<char, 8>, 24 * 60> words{};
	for (std::size_t minute = 0; minute < words.size(); minute++) {
		std::size_t hour = minute / 60, of_hour = minute % 60;
		words[minute] = { digit_pairs[2 * hour], digit_pairs[2 * hour + 1], ':', digit_pairs[2 * of_hour],
				  digit_pairs[2 * of_hour + 1], '\n', 0, 0 };
	}
	return words;
}();

// The same line of a plain line's local time, as write_option_line writes
// it: its date and its clock time each a word from a table, the literal
// pieces whole words too, so that a stream's every line costs a few
// copies.  It may write 7 bytes past the end it returns.
[[gnu::always_inline]] inline char *write_plain_option_line(char *p, const YearSecond &local)
{
	constexpr auto day_length = static_cast<std::uint32_t>(seconds_per_day);
	std::uint32_t day = local.second / day_length, minute = (local.second - day * day_length) / 60;
	__builtin_memcpy(p, "-fromtim", 8);
	__builtin_memcpy(p + 8, date_words[local.leap][day].data(), 8);
	p += 16;
	if (local.year >= 1000) {
		auto century = static_cast<std::uint32_t>(local.year) / 100;
		__builtin_memcpy(p, digit_pairs.data() + 2 * century, 2);
		__builtin_memcpy(p + 2, digit_pairs.data() + 2 * (static_cast<std::uint32_t>(local.year) - century * 100), 2);
		p += 4;
	} else {
		p = write_decimal_words(p, local.year);
	}
	__builtin_memcpy(p, " -fromti", 8);
	__builtin_memcpy(p + 8, "me=", 4);
	__builtin_memcpy(p + 11, clock_words[minute].data(), 8);
	return p + 17;
}

// The option line added to an empty Line, written in place at a pointer,
// which stays in a register as a line's size would not.
inline void append_option_line(Line &line, const Civil &c)
{
	static_assert(sizeof "-fromtime=MM/DD/" - 1 + decimal_words_room + sizeof " -fromtime=HH:MM" <= Line::capacity);
	line.append_in_place([&c](char *p) { return write_option_line(p, c); });
}

}  // namespace epochconv
