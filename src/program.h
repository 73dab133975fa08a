// What each program gives the library: its texts, and its conversion.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "result.h"
#include "text.h"
#include "zone.h"

namespace epochconv {

// The arguments of one conversion: a single run's, or a stream line's fields.
using Operands = std::span<const std::string_view>;

// One line of output, its newline included.
using Line = Text<64>;

struct Converted {
	Line line;
	// The zone's offset there was 0, without daylight saving time: the
	// answer glibc gives for a zone it does not know.
	bool utc_like;
};

// The line, or why there is none.
using Answer = Result<Converted, Refusal>;

struct Program {
	std::string_view name;
	std::string_view usage;    // the usage lines
	std::string_view help;     // what --help prints after them
	std::size_t operands;      // how many a conversion takes
	std::string_view expects;  // what a stream line with fewer lacks
	std::string_view too_few;  // what a command line with some, but fewer, lacks
	Answer (*convert)(Operands operands, Clock &clock);
};

}  // namespace epochconv
