#include "notation.h"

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

// Every form, number by number.
Result<Numbers, NumberFault> read_each_number(std::string_view arg, char separator)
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
	return numbers;
}

}  // namespace

// The numbers are kept apart rather than in an array, so that they stay
// in registers.
std::optional<Numbers> read_plain_numbers(std::string_view arg, char separator)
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
	int first = number();
	if (first < 0 || !separated())
		return std::nullopt;
	int second = number();
	if (second < 0 || !separated())
		return std::nullopt;
	int third = number();
	if (third < 0)
		return std::nullopt;
	return Numbers{ first, second, third };
}

Result<Numbers, NumberFault> read_numbers(std::string_view arg, char separator, Reading reading)
{
	if (reading == Reading::Fast)
		if (std::optional<Numbers> plain = read_plain_numbers(arg, separator))
			return *plain;
	return read_each_number(arg, separator);
}

}  // namespace epochconv
