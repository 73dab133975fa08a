#include "glibc_zone.h"

#include "zone.h"

namespace epochconv {

std::optional<LocalTime> GlibcZone::local_time(std::int64_t t)
{
	std::optional<std::tm> local = glibc_local_time(t);
	if (!local)
		return std::nullopt;
	return local_time_of(*local);
}

// A single run's first call of mktime is a new process's; the time's kind
// is judged after it, so that mktime loads the zone as a new process does.
std::optional<CivilMoment> GlibcZone::moment(const Civil &wanted)
{
	std::optional<Moment> found = glibc_mktime(wanted);
	if (!found)
		return std::nullopt;
	if (judge_ == Judge::No)
		return CivilMoment{ *found, std::nullopt, *found };
	return judge_kind(*this, wanted, *found, loaded().offsets.all());
}

const LoadedZone &GlibcZone::loaded()
{
	if (!loaded_) {
		find_zone_files(zone_.files, Identify::No);
		load_zone(zone_);
		loaded_ = true;
	}
	return zone_;
}

}  // namespace epochconv
