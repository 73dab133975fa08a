// secstodate's count, read as strptime's "%s" reads it, and its line,
// written as strftime writes "-fromtime=%m/%d/%Y -fromtime=%H:%M".
#pragma once

#include <cstdint>
#include <string_view>

#include "calendar.h"
#include "program.h"
#include "result.h"
#include "text.h"

namespace epochconv {

enum class CountError { Malformed, OutOfRange };

// Decimal digits, here after a - for a count before the Epoch, with any
// count of leading zeros, and what follows them ignored.  The count must
// fit a 64-bit time_t, from -2^63 to 2^63 - 1: strptime's own reading of
// a larger one is undefined.
Result<std::int64_t, CountError> read_count(std::string_view arg, Reading reading = Reading::Fast);

// The option line of a local time, its newline included: the month, the
// day, the hour and the minute two digits each, the year as many as it
// has, with a minus sign before year 0, at most 46 bytes.
Line option_line(const Civil &civil);

}  // namespace epochconv
