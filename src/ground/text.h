// This file builds text in fixed buffers, without the heap or stdio.
//
// Every libc function a program names costs each run a symbol lookup at
// start-up, as binding is immediate; so messages are joined here rather
// than formatted by printf, and no loop here may become a call to memcpy
// or strlen (the build forbids the compilers to make one).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace epochconv {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// isspace in the C locale.
constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// string_view's own searches and comparisons call memchr and memcmp, and
// its substr may throw, so the library uses these.

// count bytes of s from `from`, or as many as there are.
constexpr std::string_view slice(std::string_view s, std::size_t from, std::size_t count = std::string_view::npos)
{
	if (from > s.size())
		from = s.size();
	if (count > s.size() - from)
		count = s.size() - from;
	return { s.data() + from, count };
}

constexpr std::size_t find_byte(std::string_view s, char c, std::size_t from = 0)
{
	for (std::size_t i = from; i < s.size(); i++)
		if (s[i] == c)
			return i;
	return std::string_view::npos;
}

// A NUL-terminated string as a view.
constexpr std::string_view view_of(const char *s)
{
	std::size_t n = 0;
	while (s[n] != '\0')
		n++;
	return { s, n };
}

constexpr bool same_text(std::string_view a, std::string_view b)
{
	if (a.size() != b.size())
		return false;
	for (std::size_t i = 0; i < a.size(); i++)
		if (a[i] != b[i])
			return false;
	return true;
}

constexpr bool begins_with(std::string_view s, std::string_view prefix)
{
	return s.size() >= prefix.size() && same_text(slice(s, 0, prefix.size()), prefix);
}

constexpr bool contains(std::string_view s, std::string_view part)
{
	for (std::size_t i = 0; i + part.size() <= s.size(); i++)
		if (same_text(slice(s, i, part.size()), part))
			return true;
	return false;
}

// Copies n bytes, eight at a time where it can, the last eight overlapping
// the ones before: a loop of single bytes costs a line of output more than
// the rest of its making.  An eight-byte __builtin_memcpy is a load and a
// store, never a call.
constexpr void copy_bytes(char *__restrict to, const char *__restrict from, std::size_t n)
{
	if (std::is_constant_evaluated() || n < 8) {
		for (std::size_t i = 0; i < n; i++)
			to[i] = from[i];
		return;
	}
	for (std::size_t i = 0; i + 8 < n; i += 8)
		__builtin_memcpy(to + i, from + i, 8);
	__builtin_memcpy(to + n - 8, from + n - 8, 8);
}

// Eight bytes as a word, the first in the lowest byte, as the searches
// below read them on a little-endian processor.
inline std::uint64_t little_endian_word(const char *p)
{
	std::uint64_t word;
	__builtin_memcpy(&word, p, 8);
	if constexpr (std::endian::native == std::endian::big)
		word = __builtin_bswap64(word);
	return word;
}

inline constexpr std::uint64_t byte_ones = 0x0101010101010101, byte_highs = 0x8080808080808080;

// The high bit of each byte of the word that is below `limit`, 1 to 128,
// and of no other: a byte's low seven bits plus 128 - limit stay below 256,
// so no sum carries into the next byte.
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned limit)
{
	std::uint64_t low_bits = ~byte_highs;
	return ~(((word & low_bits) + byte_ones * (128 - limit)) | word) & byte_highs;
}

// How a reader of numbers goes: by its fast path wherever that answers,
// or by its full path alone, against which the tests hold the fast one.
enum class Reading { Fast, Full };

// The first newline in bytes, eight at a time: once XORed with it, a
// newline is a zero byte.  The full reading is find_byte's.
inline std::size_t find_newline(std::string_view bytes, Reading reading = Reading::Fast)
{
	std::size_t i = 0;
	if (reading == Reading::Fast)
		for (; i + 8 <= bytes.size(); i += 8)
			if (std::uint64_t zero = bytes_below(little_endian_word(bytes.data() + i) ^ byte_ones * '\n', 1))
				return i + static_cast<std::size_t>(std::countr_zero(zero) / 8);
	return find_byte(bytes, '\n', i);
}

// The first byte at or below the blank in s from i on, or its end: field
// separators and NUL all lie there, and most bytes above, so they are
// passed over eight at a time, the last eight read again where fewer are
// left.  The full reading goes a byte at a time.
inline std::size_t next_low_byte(std::string_view s, std::size_t i, Reading reading = Reading::Fast)
{
	std::size_t n = s.size();
	if (reading == Reading::Fast) {
		for (; i + 8 <= n; i += 8)
			if (std::uint64_t low = bytes_below(little_endian_word(s.data() + i), ' ' + 1))
				return i + static_cast<std::size_t>(std::countr_zero(low) / 8);
		if (i < n && n >= 8) {
			std::uint64_t low = bytes_below(little_endian_word(s.data() + n - 8), ' ' + 1) >> (8 * (i + 8 - n));
			return low != 0 ? i + static_cast<std::size_t>(std::countr_zero(low) / 8) : n;
		}
	}
	while (i < n && static_cast<unsigned char>(s[i]) > ' ')
		i++;
	return i;
}

// How many of the first eight bytes at p are decimal digits, up to the
// first that is not, and their value, eight bytes at a time: the digits
// moved to the word's top, behind zeros, then pairs, fours and eight.
struct Digits {
	std::size_t count;
	std::uint64_t value;
};
inline Digits leading_digits(const char *p)
{
	// Once XORed with '0', the digits are the bytes below 10, and only they.
	std::uint64_t word = little_endian_word(p) ^ byte_ones * '0';
	std::uint64_t other = bytes_below(word, 10) ^ byte_highs;
	std::size_t count = other != 0 ? static_cast<std::size_t>(std::countr_zero(other) / 8) : 8;
	if (count == 0)
		return { 0, 0 };
	word <<= 8 * (8 - count);
	word = (word * 10 + (word >> 8)) & 0x00ff00ff00ff00ff;
	word = (word * 100 + (word >> 16)) & 0x0000ffff0000ffff;
	word = (word * 10000 + (word >> 32)) & 0xffffffff;
	return { count, word };
}

// The same of the first four bytes at p, of which eight can be read.
inline Digits leading_four_digits(const char *p)
{
	std::uint64_t word = (little_endian_word(p) & 0xffffffff) ^ 0x30303030;
	std::uint64_t other = (bytes_below(word, 10) ^ byte_highs) & 0x80808080;
	std::size_t count = other != 0 ? static_cast<std::size_t>(std::countr_zero(other) / 8) : 4;
	word = (word << (8 * (4 - count))) & 0xffffffff;
	word = (word * 10 + (word >> 8)) & 0x00ff00ff;
	word = (word * 100 + (word >> 16)) & 0xffff;
	return { count, word };
}

// "00" to "99", so that two digits are one copy.
inline constexpr auto digit_pairs = [] {
	std::array<char, 200> pairs{};
	for (int i = 0; i < 100; i++) {
		pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
		pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
	}
	return pairs;
}();

// 10 to the powers 0 to 19: all that fit 64 bits.
inline constexpr auto powers_of_ten = [] {
	std::array<std::uint64_t, 20> powers{};
	powers[0] = 1;
	for (std::size_t i = 1; i < powers.size(); i++)
		powers[i] = powers[i - 1] * 10;
	return powers;
}();

// How many decimal digits u has: from its bit length, as 1233 / 4096 is
// just below log10(2), then one more where it reaches the next power of
// 10.  u | 1 has as many digits as u, and one for 0.
constexpr std::size_t decimal_length(std::uint64_t u)
{
	std::uint64_t v = u | 1;
	auto guess = static_cast<std::size_t>(std::bit_width(v)) * 1233 >> 12;
	return guess + (v >= powers_of_ten[guess]);
}

// The decimal digits of u, two at a time, ending just before end.
constexpr void write_digits_before(char *end, std::uint64_t u)
{
	auto pair = [&end](std::uint32_t n) {
		end -= 2;
		end[0] = digit_pairs[2 * n];
		end[1] = digit_pairs[2 * n + 1];
	};
	// Four at a time, in 64 bits only while the rest needs them.
	while (u > 0xffffffff) {
		auto four = static_cast<std::uint32_t>(u % 10000);
		u /= 10000;
		pair(four % 100);
		pair(four / 100);
	}
	auto rest = static_cast<std::uint32_t>(u);
	while (rest >= 10000) {
		std::uint32_t four = rest % 10000;
		rest /= 10000;
		pair(four % 100);
		pair(four / 100);
	}
	if (rest >= 100) {
		pair(rest % 100);
		rest /= 100;
	}
	if (rest >= 10)
		pair(rest);
	else
		*--end = static_cast<char>('0' + rest);
}

// The eight decimal digits of n, below 10^8, leading zeros and all, as a
// word whose lowest byte is the first: each step splits every lane of the
// word in two, dividing by a multiply and a shift that are exact below the
// lane's bound (10486 / 2^20 for 100 below 10^4, 103 / 2^10 for 10 below
// 100).
constexpr std::uint64_t eight_digit_word(std::uint32_t n)
{
	std::uint64_t v = n / 10000 | std::uint64_t{ n % 10000 } << 32;
	std::uint64_t hundreds = (v * 10486 >> 20) & 0x0000007f0000007f;
	v = hundreds | (v - hundreds * 100) << 16;
	std::uint64_t tens = (v * 103 >> 10) & 0x000f000f000f000f;
	v = tens | (v - tens * 10) << 8;
	return v + byte_ones * '0';
}

// Eight bytes at p, the word's lowest first.
inline void store_little_endian_word(char *p, std::uint64_t word)
{
	if constexpr (std::endian::native == std::endian::big)
		word = __builtin_bswap64(word);
	__builtin_memcpy(p, &word, 8);
}

constexpr std::uint64_t magnitude_of(std::int64_t n)
{
	return n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

// How many bytes n takes in decimal, its minus sign included.
constexpr std::size_t decimal_size(std::int64_t n)
{
	return (n < 0) + decimal_length(magnitude_of(n));
}

// n in decimal, with a minus sign if it is negative, written from `at`;
// returns the end of what it wrote.
constexpr char *write_decimal(char *at, std::int64_t n)
{
	if (n < 0)
		*at++ = '-';
	char *end = at + decimal_length(magnitude_of(n));
	write_digits_before(end, magnitude_of(n));
	return end;
}

// Room that write_decimal_words needs after `at`: a sign and 16 digits,
// and the bytes of a whole word past them.
inline constexpr std::size_t decimal_words_room = 24;

// n, below 100, in one digit or two: a pair from the table, its first byte
// skipped for one.
inline char *write_one_or_two_digits(char *at, std::uint32_t n)
{
	std::size_t one = n < 10;
	__builtin_memcpy(at, digit_pairs.data() + 2 * n + one, 2);
	return at + 2 - one;
}

#if defined(__SIZEOF_INT128__)
__extension__ using Wide = unsigned __int128;
// 2^64 / 10^8 rounded up: times n, below 10^10, n / 10^8 in fixed point
// with 64 bits of fraction, too large by n / 2^64 at most, below 10^-9.
inline constexpr std::uint64_t reciprocal_of_ten_to_8 = 184467440738;

// The eight digits after the point of a fraction in 64 bits, a pair at a
// time, each the whole part of the fraction times 100: from one too large
// by less than 10^-9, 100^4 times that stays below 1, so that every pair
// comes out exact.
inline void write_eight_digits_of(char *at, std::uint64_t fraction)
{
	for (std::size_t k = 0; k < 8; k += 2) {
		Wide hundred_times = Wide{ fraction } * 100;
		__builtin_memcpy(at + k, digit_pairs.data() + 2 * static_cast<std::size_t>(hundred_times >> 64), 2);
		fraction = static_cast<std::uint64_t>(hundred_times);
	}
}
#endif

// The eight digits of n, below 10^8, leading zeros and all.
inline void write_eight_digits(char *at, std::uint64_t n)
{
#if defined(__SIZEOF_INT128__)
	write_eight_digits_of(at, static_cast<std::uint64_t>(Wide{ n } * reciprocal_of_ten_to_8));
#else
	store_little_endian_word(at, eight_digit_word(static_cast<std::uint32_t>(n)));
#endif
}

// n in decimal, as write_decimal writes it, by whole words of eight digits
// with a length from the value; it may write bytes past the end it returns,
// up to decimal_words_room from `at`.
char *write_decimal_words_of_any_length(char *at, std::int64_t n);
[[gnu::always_inline]] inline char *write_decimal_words(char *at, std::int64_t n)
{
	constexpr std::uint64_t ten_to_8 = 100000000;
	std::uint64_t u = magnitude_of(n);
	// Nine to twelve digits, as the counts of the moments from 1967 to
	// 2286 have nine or ten and those of the years 1 to 9999 mostly
	// eleven or twelve: the one to four above the last eight, then the
	// eight; inline, as a stream's every line writes one.
	if (u >= ten_to_8 && u < 100 * ten_to_8) [[likely]] {
		*at = '-';
		at += n < 0;
#if defined(__SIZEOF_INT128__)
		// The digits above the eight are the whole part of u / 10^8.
		Wide fixed = Wide{ u } * reciprocal_of_ten_to_8;
		at = write_one_or_two_digits(at, static_cast<std::uint32_t>(fixed >> 64));
		write_eight_digits_of(at, static_cast<std::uint64_t>(fixed));
#else
		auto high = static_cast<std::uint32_t>(u / ten_to_8);
		at = write_one_or_two_digits(at, high);
		write_eight_digits(at, u - high * ten_to_8);
#endif
		return at + 8;
	}
	if (u >= 100 * ten_to_8 && u < 10000 * ten_to_8) {
		*at = '-';
		at += n < 0;
		// The one or two digits above the last ten, then those ten.
		auto high = static_cast<std::uint32_t>(u / (100 * ten_to_8));
		at = write_one_or_two_digits(at, high);
		std::uint64_t ten = u - high * (100 * ten_to_8);
#if defined(__SIZEOF_INT128__)
		Wide fixed = Wide{ ten } * reciprocal_of_ten_to_8;
		__builtin_memcpy(at, digit_pairs.data() + 2 * static_cast<std::size_t>(fixed >> 64), 2);
		write_eight_digits_of(at + 2, static_cast<std::uint64_t>(fixed));
#else
		auto middle = static_cast<std::uint32_t>(ten / ten_to_8);
		__builtin_memcpy(at, digit_pairs.data() + 2 * middle, 2);
		write_eight_digits(at + 2, ten - middle * ten_to_8);
#endif
		return at + 10;
	}
	return write_decimal_words_of_any_length(at, n);
}

// The same of a count of any length.
inline char *write_decimal_words_of_any_length(char *at, std::int64_t n)
{
	constexpr std::uint64_t ten_to_8 = 100000000;
	std::uint64_t u = magnitude_of(n);
	if (u >= ten_to_8 * ten_to_8) [[unlikely]]
		return write_decimal(at, n);
	if (n < 0)
		*at++ = '-';
	auto length = static_cast<unsigned>(decimal_length(u));
	if (length <= 8) {
		// The word's first 8 - length bytes are leading zeros.
		store_little_endian_word(at, eight_digit_word(static_cast<std::uint32_t>(u)) >> (8 * (8 - length)));
		return at + length;
	}
	std::uint64_t high = u / ten_to_8;
	if (high >= 10000) {
		store_little_endian_word(at, eight_digit_word(static_cast<std::uint32_t>(high)) >> (8 * (16 - length)));
	} else {
		// Four digits more at most, as in the count of most moments: two
		// pairs, their leading zeros shifted out.
		auto pair = [](std::uint32_t two) {
			return static_cast<std::uint64_t>(static_cast<unsigned char>(digit_pairs[2 * two])) |
			       static_cast<std::uint64_t>(static_cast<unsigned char>(digit_pairs[2 * two + 1])) << 8;
		};
		auto four = static_cast<std::uint32_t>(high);
		store_little_endian_word(at, (pair(four / 100) | pair(four % 100) << 16) >> (8 * (12 - length)));
	}
	store_little_endian_word(at + length - 8, eight_digit_word(static_cast<std::uint32_t>(u - high * ten_to_8)));
	return at + length;
}

// The decimal digits of n, with a minus sign if it is negative, written
// at the end of digits.
constexpr std::string_view decimal_digits(std::int64_t n, char (&digits)[20])
{
	std::size_t length = decimal_size(n);
	write_decimal(digits + sizeof digits - length, n);
	return { digits + sizeof digits - length, length };
}

// At most N bytes, appended in pieces and cut at the capacity.
template <std::size_t N>
class Text {
public:
	static constexpr std::size_t capacity = N;

	// A small text is all zeros at first, so that it may be copied whole
	// as one piece of memory; a large one is never copied, and is zeroed
	// only where it is made at compile time, as a static one is.
	constexpr Text()
	{
		if (N <= 64 || std::is_constant_evaluated())
			for (char &c : bytes_)
				c = 0;
	}

	template <typename... Parts>
	constexpr explicit Text(const Parts &...parts) : Text() { append(parts...); }

	// A large text's copy is of the bytes it holds, not of its capacity.
	constexpr Text(const Text &) requires(N <= 64) = default;
	constexpr Text &operator=(const Text &) requires(N <= 64) = default;
	constexpr Text(const Text &other) requires(N > 64) : size_(other.size_) { copy_bytes(bytes_, other.bytes_, size_); }
	constexpr Text &operator=(const Text &other) requires(N > 64)
	{
		if (this != &other) {
			size_ = other.size_;
			copy_bytes(bytes_, other.bytes_, size_);
		}
		return *this;
	}

	constexpr void clear() { size_ = 0; }

	template <typename... Parts>
	constexpr Text &append(const Parts &...parts)
	{
		(add_part(parts), ...);
		return *this;
	}

	constexpr Text &append(char c)
	{
		if (size_ < N)
			bytes_[size_++] = c;
		return *this;
	}

	// n in decimal, with a minus sign if it is negative: written in place
	// where the room for its words is left, as a copy of digits just
	// written would wait for them to be stored; else copied, and cut at
	// the capacity as every other piece.
	constexpr Text &append_decimal(std::int64_t n)
	{
		if (!std::is_constant_evaluated() && N - size_ >= decimal_words_room) {
			size_ = static_cast<std::size_t>(write_decimal_words(bytes_ + size_, n) - bytes_);
			return *this;
		}
		char digits[20];
		return append(decimal_digits(n, digits));
	}

	// Bytes written in place by a caller that knows they fit: write gets
	// where they go and returns the end of what it wrote.
	template <typename Write>
	constexpr Text &append_in_place(Write write)
	{
		size_ = static_cast<std::size_t>(write(bytes_ + size_) - bytes_);
		return *this;
	}

	constexpr std::string_view view() const { return { bytes_, size_ }; }
	constexpr operator std::string_view() const { return view(); }
	constexpr std::size_t size() const { return size_; }

private:
	// A literal's length is known without strlen, and its copy is one of
	// a size known to the compiler.
	template <std::size_t M>
	static constexpr std::string_view piece(const char (&literal)[M]) { return { literal, M - 1 }; }
	static constexpr std::string_view piece(std::string_view s) { return s; }

	template <std::size_t M>
	constexpr void add_literal(const char (&literal)[M])
	{
		if (std::is_constant_evaluated() || M - 1 > N - size_) {
			add(piece(literal));
			return;
		}
		__builtin_memcpy(bytes_ + size_, literal, M - 1);
		size_ += M - 1;
	}
	template <typename Part>
	constexpr void add_part(const Part &part)
	{
		if constexpr (std::is_array_v<Part>)
			add_literal(part);
		else
			add(std::string_view(part));
	}

	constexpr void add(std::string_view s)
	{
		std::size_t n = s.size() < N - size_ ? s.size() : N - size_;
		copy_bytes(bytes_ + size_, s.data(), n);
		size_ += n;
	}

	std::size_t size_ = 0;
	char bytes_[N];  // only the first size_ are ever read
};

// Decimal digits of n, with a minus sign if it is negative.
class Decimal {
public:
	constexpr explicit Decimal(std::int64_t n) : view_(decimal_digits(n, digits_)) {}
	constexpr operator std::string_view() const { return view_; }

private:
	char digits_[20];  // "-9223372036854775808"
	std::string_view view_;
};

// An argument as a message shows it: bytes a terminal could take for a
// control sequence escaped, and cut after its first 64, at most four
// bytes each, and "..." after them.
inline constexpr std::size_t quote_max = 64;
inline constexpr std::size_t quoted_capacity = quote_max * 4 + 3;
Text<quoted_capacity> quote(std::string_view arg);

// One line of a message: the longest holds three quoted arguments.
// Large, so never copied: a copy would be a call to memcpy.
using Message = Text<3 * quoted_capacity + 128>;

// An operand of a message, to be shown quoted when it is written.
struct Quoted {
	std::string_view operand;
};

// A count a message names, written in decimal when it is.
struct Number {
	std::int64_t value;
};

// A message kept as its pieces, text, operands to quote and numbers, until
// it is written: small enough to return and copy as plain data, no more
// than the 128 bytes a compiler copies without calling memcpy.  The pieces
// are views, valid as long as the texts they view.
class Words {
public:
	template <typename... Parts>
	constexpr explicit Words(const Parts &...parts)
	{
		static_assert(sizeof...(Parts) <= max_parts);
		(add(parts), ...);
	}
	Message text() const;

private:
	static constexpr std::size_t max_parts = 8, max_numbers = 2;
	enum class Kind : unsigned char { Plain, Quoted, Number };
	template <std::size_t M>
	constexpr void add(const char (&literal)[M]) { add(std::string_view(literal, M - 1)); }
	constexpr void add(std::string_view part) { add(Kind::Plain, part, 0xffff); }
	// A quoted operand shows its first quote_max bytes, and "..." where
	// there are more: a byte more is all it keeps of their count.
	constexpr void add(Quoted quoted) { add(Kind::Quoted, quoted.operand, quote_max + 1); }
	constexpr void add(Number number)
	{
		number_[numbers_++] = number.value;
		add(Kind::Number, {}, 0);
	}
	constexpr void add(Kind kind, std::string_view part, std::size_t most)
	{
		kind_[count_] = kind;
		data_[count_] = part.data();
		size_[count_++] = static_cast<std::uint16_t>(part.size() < most ? part.size() : most);
	}

	// Only the first count_ parts and numbers_ numbers are ever read, so
	// that a message is made without zeroing the rest.
	const char *data_[max_parts];
	std::uint16_t size_[max_parts];
	Kind kind_[max_parts];
	std::int64_t number_[max_numbers];
	unsigned char count_ = 0, numbers_ = 0;
};
static_assert(sizeof(Words) <= 128);

// Why there is no answer, and what an answer was given despite.
using Refusal = Words;
using Warning = Words;

}  // namespace epochconv
