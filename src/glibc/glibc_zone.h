// This file answers local times from glibc alone, as a single run asks
// them: localtime_r and mktime, each called once, in a process that makes
// no other conversion.
#pragma once

#include "glibc/loaded_zone.h"
#include "glibc/time_zone.h"

namespace epochconv {

class GlibcZone {
public:
	std::optional<LocalTime> local_time(std::int64_t t);
	std::optional<Moment> moment(const Civil &wanted);
	std::optional<CivilLookup> lookup(const Civil &wanted);
	// The zone as loaded once for the run, where the run needs it.
	const LoadedZone &loaded();
	// What glibc made of TZ that its user should hear of, where an answer
	// of this offset may come of it: UTC, which glibc takes where it reads
	// no zone; or any, where TZ is a rule it reads only in part, as TZ
	// itself shows.  The zone is loaded only then.
	ZoneFault fault_behind(UtcOffset answered);

private:
	LoadedZone zone_;
	bool loaded_ = false;
};
static_assert(TimeZone<GlibcZone>);

}  // namespace epochconv
