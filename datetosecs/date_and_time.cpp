// This file reads a date's or a time's three numbers where the inline
// reading of notation.h declines them.
#include "date_and_time.h"

#include <climits>
#include <cstdint>

namespace epochconv {
namespace {

// One number, and where its reading stopped.
struct Scanned {
	Result<int, NumberFault::Kind> number;
	std::size_t end;
};

// One number by the rules of "%d", from `at` in text.  The number is out
// of range by its value, whatever count of zeros leads it: the magnitude
// stops growing once it is past the limit, so it never wraps.
Scanned read_number(std::string_view text, std::size_t at)
{
	std::size_t i = at;
	// Most numbers follow their separator straight away.
	while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ' && is_space(text[i]))
		i++;
	bool minus = i < text.size() && text[i] == '-';
	if (i < text.size() && (text[i] == '-' || text[i] == '+'))
		i++;
	std::size_t first = i;
	std::uint64_t limit = minus ? std::uint64_t{ INT_MAX } + 1 : INT_MAX;
	std::uint64_t magnitude = 0;
	for (unsigned digit; i < text.size() && (digit = static_cast<unsigned char>(text[i]) - 48u) <= 9; i++)
		if (magnitude <= limit)
			magnitude = magnitude * 10 + digit;
	if (i == first)
		return { Failure{ NumberFault::Kind::Malformed }, i };
	if (magnitude > limit)
		return { Failure{ NumberFault::Kind::OutOfRange }, i };
	return { static_cast<int>(minus ? 0 - magnitude : magnitude), i };
}

}  // namespace

Result<NumbersRead, NumberFault> read_each_number(std::string_view arg, char separator)
{
	Numbers numbers{};
	std::size_t at = 0;
	for (std::size_t i = 0; i < 3; i++) {
		if (i > 0 && (at == arg.size() || arg[at++] != separator))
			return Failure{ NumberFault{ NumberFault::Kind::Malformed, i } };
		Scanned scanned = read_number(arg, at);
		if (!scanned.number)
			return Failure{ NumberFault{ scanned.number.error(), i } };
		numbers[i] = *scanned.number;
		at = scanned.end;
	}
	return NumbersRead{ numbers, at };
}

}  // namespace epochconv
