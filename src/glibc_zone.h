// This file answers local times from glibc alone, as a single run asks
// them: localtime_r and mktime, each called once, in a process that makes
// no other conversion.
#pragma once

#include "loaded_zone.h"
#include "local_time.h"

namespace epochconv {

class GlibcZone {
public:
	// Judges the kind of a wanted time only where asked to.
	enum class Judge { No, Kind };
	explicit GlibcZone(Judge judge) : judge_(judge) {}
	std::optional<LocalTime> local_time(std::int64_t t);
	std::optional<CivilMoment> moment(const Civil &wanted);
	// The zone as loaded once for the run, where the run needs it.
	const LoadedZone &loaded();

private:
	Judge judge_;
	LoadedZone zone_;
	bool loaded_ = false;
};
static_assert(TimeZone<GlibcZone>);

}  // namespace epochconv
