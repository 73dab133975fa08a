// What the zone fuzzing target checks, shared with its helper: glibc loads
// the zone file, a stream's table learns it, and at each transition the
// file holds, a second either side, and at the ends of time, the stream's
// answers are glibc's.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "stream/stream_zone.h"
#include "zonefiles/tzif.h"

namespace fuzz {

inline bool same_answer(epochconv::StreamZone &zone, std::int64_t t)
{
	std::optional<std::tm> want = epochconv::glibc_local_time(t);
	std::optional<epochconv::LocalTime> got = zone.local_time(t);
	if (want.has_value() != got.has_value())
		return false;
	return !want || (got->offset == epochconv::offset_of(*want) && got->civil == epochconv::civil_of(*want));
}

// Each transition the file holds and a second either side, and the ends
// of time.
inline std::vector<std::int64_t> moments_of(const uint8_t *data, size_t size)
{
	using namespace epochconv;
	std::vector<std::int64_t> moments = { INT64_MIN, INT64_MIN + 1, -int_years - 1, -int_years, -1, 0,
					      1783180800, int_years - 1, int_years, INT64_MAX - 1, INT64_MAX };
	if (std::optional<Tzif> file = read_tzif({ data, size })) {
		for (std::size_t i = 0; i < file->transition_count() && i < 64; i++) {
			std::int64_t t = file->transition(i);
			moments.push_back(t);
			if (t > INT64_MIN)
				moments.push_back(t - 1);
			if (t < INT64_MAX)
				moments.push_back(t + 1);
		}
	}
	return moments;
}

// TZ must name the file, in TZDIR, whose bytes these are.
inline bool stream_answers_as_glibc(const uint8_t *data, size_t size)
{
	using namespace epochconv;
	static StreamZone zone;
	zone.load();
	for (std::int64_t t : moments_of(data, size))
		if (!same_answer(zone, t))
			return false;
	return true;
}

}  // namespace fuzz
