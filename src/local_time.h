// Local time as a conversion asks for it, through one interface with two
// implementations, the concept TimeZone: glibc alone, for a single run (glibc_zone.h), and a
// stream's zone, which answers from what it has proven of glibc's answers,
// as a new process would get them (stream_zone.h).
#pragma once

#include <concepts>
#include <cstdint>
#include <ctime>
#include <optional>

#include "calendar.h"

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

// A count of seconds that mktime found, and the zone's offset there.
struct Moment {
	std::int64_t count;
	UtcOffset offset;
};

// What a zone must answer, and how: a conversion is compiled for each of
// the two, so that a stream's every line calls its zone directly.
template <typename Zone>
concept TimeZone = requires(Zone &zone, std::int64_t t, const std::tm &wanted) {
	// localtime_r's answer at t; none where its year would not fit an int.
	{ zone.local_time(t) } -> std::same_as<std::optional<LocalTime>>;
	// mktime's answer for `wanted`, whose tm_isdst is -1, as a new process
	// gets it; none where mktime fails.
	{ zone.moment(wanted) } -> std::same_as<std::optional<Moment>>;
};

}  // namespace epochconv
