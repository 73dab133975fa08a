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

// A single run's first call of mktime is a new process's.
std::optional<Moment> GlibcZone::moment(const std::tm &wanted)
{
	return glibc_mktime(wanted);
}

}  // namespace epochconv
