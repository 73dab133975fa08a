#include "glibc/glibc_zone.h"

#include "glibc/zone.h"

namespace epochconv {

std::optional<LocalTime> GlibcZone::local_time(std::int64_t t)
{
	std::optional<std::tm> local = glibc_local_time(t);
	if (!local)
		return std::nullopt;
	return local_time_of(*local);
}

std::optional<Moment> GlibcZone::moment(const Civil &wanted)
{
	return glibc_mktime(wanted);
}

// A single run's first call of mktime is a new process's; the time is
// judged after it, so that mktime loads the zone as a new process does.
std::optional<CivilLookup> GlibcZone::lookup(const Civil &wanted)
{
	std::optional<Moment> found = glibc_mktime(wanted);
	if (!found)
		return std::nullopt;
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

ZoneFault GlibcZone::fault_behind(UtcOffset answered)
{
	if (answered == UtcOffset{ 0, false } || rule_read_in_part(zone_setting()))
		return loaded().fault;
	return ZoneFault::None;
}

}  // namespace epochconv
