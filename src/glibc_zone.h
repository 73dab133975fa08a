// Local time of glibc alone, as a single run asks it: localtime_r and
// mktime, each called once, in a process that makes no other conversion.
#pragma once

#include "local_time.h"

namespace epochconv {

class GlibcZone {
public:
	std::optional<LocalTime> local_time(std::int64_t t);
	std::optional<Moment> moment(const std::tm &wanted);
};
static_assert(TimeZone<GlibcZone>);

}  // namespace epochconv
