#include "notation.h"

namespace epochconv {

Result<std::int64_t, CountError> read_count(std::string_view arg, Reading reading)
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
		for (Digits eight; i + 8 <= arg.size() && (eight = eight_digits(arg.data() + i)).count == 8; i += 8)
			magnitude = magnitude * 100000000 + eight.value;
	for (; i < arg.size() && is_digit(arg[i]); i++)
		magnitude = magnitude * 10 + static_cast<unsigned>(arg[i] - '0');
	std::uint64_t limit = minus ? std::uint64_t{ 1 } << 63 : (std::uint64_t{ 1 } << 63) - 1;
	if (i - significant > 19 || magnitude > limit)
		return Failure{ CountError::OutOfRange };
	return minus ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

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

}  // namespace epochconv
