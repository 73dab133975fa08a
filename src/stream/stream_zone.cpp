#include "stream/stream_zone.h"

namespace epochconv {

std::optional<std::tm> StreamZone::load(LocalTimeFunction glibc)
{
	glibc_ = glibc;
	// The files as they are before glibc opens them, to be those read after.
	find_zone_files(found_, Identify::Yes);
	std::optional<std::tm> epoch = glibc_function()(0);
	settle();
	// That first question may itself be one glibc remembers.
	recall_.asked(0, loaded().memory);
	return epoch;
}

// glibc loads the zone anew, as a new process would, from the files as
// they are found now; false where it cannot, as a FIFO would wait.
bool StreamZone::load_anew()
{
	find_zone_files(found_, Identify::Yes);
	if (!reload_zone(found_.file.file))
		return false;
	recall_.forgot();
	return true;
}

// A snapshot of the files glibc has just loaded; where glibc's answers show
// that it holds another zone than the files read, glibc loads the zone
// again and another is made, up to max_loads loads in all, and then none.
void StreamZone::settle()
{
	for (int loads = 1;; loads++) {
		settled_ = snapshot_.make(found_, glibc_function()) != Proof::Disproven;
		if (settled_ || loads == max_loads || !load_anew())
			break;
	}
	if (!settled_)
		snapshot_.drop();
}

void StreamZone::recheck()
{
	if ((!settled_ || loaded().files_changed()) && load_anew())
		settle();
}

// glibc loads the zone anew; the snapshot stands where the files are those
// it was made of, as told before they are found again.
void StreamZone::forget_what_glibc_remembers()
{
	bool same_files = settled_ && !loaded().files_changed();
	if (load_anew() && !same_files)
		settle();
}

std::optional<LocalTime> StreamZone::local_time(std::int64_t t)
{
	if (std::optional<Span> within = span(t))
		return LocalTime{ civil_from_seconds(t + within->shift()), within->offset };
	std::optional<std::tm> local = ask_glibc(t);
	if (!local)
		return std::nullopt;
	return local_time_of(*local);
}

std::optional<LocalCount> StreamZone::local_count(std::int64_t t)
{
	if (std::optional<Span> within = span(t)) {
		std::int64_t wall = t + within->shift();
		return LocalCount{ wall, static_cast<int>(floor_mod(wall, 60)), within->offset };
	}
	std::optional<std::tm> local = ask_glibc(t);
	if (!local)
		return std::nullopt;
	std::int64_t wall = seconds_from_civil(local->tm_year + 1900LL, local->tm_yday, local->tm_hour, local->tm_min,
					       local->tm_sec);
	return LocalCount{ wall, local->tm_sec, offset_of(*local) };
}

std::optional<CivilLookup> StreamZone::lookup(const Civil &wanted)
{
	std::optional<SearchedMoment> found = new_process_mktime(wanted, *this);
	if (!found)
		return std::nullopt;
	const Moment &moment = found->moment;
	if (found->unique)
		return CivilLookup{ CivilKind::Unique, moment, true, moment, moment, 0 };
	return judge_kind(*this, wanted, moment, loaded().offsets.all());
}

}  // namespace epochconv
