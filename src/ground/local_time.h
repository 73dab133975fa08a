// This file holds the values a zone's answers are made of: an offset from
// UTC, a local time with its offset, and a count of seconds with its.
#pragma once

#include <cstdint>

#include "ground/calendar.h"

namespace epochconv {

// A zone's offset from UTC at some moment, and its daylight saving flag.
struct UtcOffset {
	std::int32_t seconds;  // east of UTC, as tm_gmtoff
	bool dst;
	bool operator==(const UtcOffset &) const = default;
};

// A moment of local time, as localtime_r gives it.
struct LocalTime {
	Civil civil;
	UtcOffset offset;
};

// A count of seconds, and the zone's offset there.
struct Moment {
	std::int64_t count;
	UtcOffset offset;
	bool operator==(const Moment &) const = default;
};

}  // namespace epochconv
