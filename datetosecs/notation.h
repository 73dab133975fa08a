// The six numbers of datetosecs's operands, read as sscanf's "%d/%d/%d"
// and "%d:%d:%d" read them: white space and a sign may come before each
// number, with any count of leading zeros; each separator must follow its
// number directly; text after the third number is ignored.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "result.h"
#include "text.h"

namespace epochconv {

using Numbers = std::array<int, 3>;

// Why three numbers could not be read: which of them, and how.  `which`
// is also how many sscanf would have read before it stopped.
struct NumberFault {
	enum class Kind { Malformed, OutOfRange } kind;
	std::size_t which;
	bool operator==(const NumberFault &) const = default;
};

// Three numbers, each separator straight after its number.  Unlike
// sscanf, which leaves a number that does not fit an int undefined, such
// a number is said to be out of range.
Result<Numbers, NumberFault> read_numbers(std::string_view arg, char separator, Reading reading = Reading::Fast);

// The common form alone, in one pass: three numbers of one to nine digits,
// with no blank or sign, the first two each followed by the separator;
// none for anything else, which is left to the full reading.
std::optional<Numbers> read_plain_numbers(std::string_view arg, char separator);

}  // namespace epochconv
