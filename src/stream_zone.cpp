#include "stream_zone.h"

#include "fresh.h"

namespace epochconv {

std::optional<std::tm> StreamZone::load(Oracle oracle)
{
	ask_ = oracle;
	reloads_left_ = max_reloads;
	// The file as it is before glibc opens it, to be the one read after.
	FileId before = identify(zone_path());
	std::optional<std::tm> epoch = ask_(0);
	learn(before);
	// That first question may itself be one glibc remembers.
	changed_ = memory_.changed_by(0);
	return epoch;
}

// The table learns the file that glibc loaded, or nothing.
void StreamZone::learn(FileId before)
{
	unsettled_ = false;
	if (learn_once(before) == Learnt::Disagreed)
		disagreed();
}

// The file read must be the very one glibc opened, and a regular one.  A
// set-user-ID run makes glibc refuse some names, and only there is it
// worth telling that run apart; so they are left to glibc, whose memory
// is still noted, as resetting it needlessly costs time alone.
Learnt StreamZone::learn_once(const FileId &before)
{
	table_.forget();
	learnt_ = before;
	memory_ = { GlibcMemory::Kind::None, 0 };
	ZoneSetting zone = zone_setting();
	FileRead file = read_zone_file();
	unknown_ = zone_is_unknown(zone, file);
	if (zone.name.empty())
		return Learnt::Agreed;
	bool left_to_glibc = refused_to_set_user_id(zone.name);
	if (!before.file.exists) {
		Result<PosixRule, NotARule> rule = read_posix_rule(zone.name);
		memory_ = memory_of_rule(rule);
		return rule && !left_to_glibc ? learn_rule(table_, *rule, ask_) : Learnt::Agreed;
	}
	if (file.kind != FileRead::Kind::Whole)
		return Learnt::Agreed;
	// Replaced, or its link flipped, while glibc loaded it: glibc holds
	// one of the two, or more.
	if (!(file.id == before.file) || !(identify(zone_path()) == before))
		return Learnt::Disagreed;
	Result<Tzif, TzifError> tzif = read_tzif(file.bytes);
	if (!tzif)
		return Learnt::Agreed;
	memory_ = memory_of_file(*tzif);
	return left_to_glibc ? Learnt::Agreed : learn_file(table_, *tzif, ask_);
}

// glibc's answers show that it holds another file than the one read: it
// loads the zone anew and the table learns again, a few times at most,
// after which the zone is left wholly to glibc, loaded anew where it can
// be, until the next recheck loads it again.
void StreamZone::disagreed()
{
	for (;;) {
		table_.forget();
		FileId before = identify(zone_path());
		if (!reload_zone() || reloads_left_ == 0) {
			unsettled_ = true;
			return;
		}
		reloads_left_--;
		if (learn_once(before) == Learnt::Agreed)
			return;
	}
}

void StreamZone::recheck()
{
	FileId now = identify(zone_path());
	if (!(now == learnt_) || unsettled_)
		reload_glibc(now);
}

// glibc loads the zone anew, and the table learns it anew where the file,
// as it was just before, is another than the one learnt, or where
// learning gave up.
void StreamZone::reload_glibc(const FileId &now)
{
	if (!reload_zone())
		return;
	changed_ = false;
	if (!(now == learnt_) || unsettled_) {
		reloads_left_ = max_reloads;
		learn(now);
	}
}

// Out of the way of the lookup, which nearly always finds its span.
std::optional<Span> StreamZone::span_learnt(std::int64_t t, const SpanTable::Lookup &found)
{
	if (found.kind == SpanTable::Lookup::Kind::AskGlibc)
		return std::nullopt;
	if (learn_pending(table_, found, ask_) == Learnt::Disagreed)
		disagreed();
	SpanTable::Lookup learnt = table_.find(t);
	return learnt.kind == SpanTable::Lookup::Kind::Known ? std::optional<Span>(learnt.span) : std::nullopt;
}

std::optional<LocalTime> StreamZone::local_time(std::int64_t t)
{
	if (std::optional<Span> within = span(t))
		return LocalTime{ civil_from_seconds(t + within->offset.seconds), within->offset };
	std::optional<std::tm> local = ask(t);
	if (!local)
		return std::nullopt;
	return local_time_of(*local);
}

std::optional<LocalCount> StreamZone::local_count(std::int64_t t)
{
	if (std::optional<Span> within = span(t)) {
		std::int64_t wall = t + within->offset.seconds;
		return LocalCount{ wall, static_cast<int>(floor_mod(wall, 60)), within->offset };
	}
	std::optional<std::tm> local = ask(t);
	if (!local)
		return std::nullopt;
	std::int64_t wall = seconds_from_civil(local->tm_year + 1900LL, local->tm_yday, local->tm_hour, local->tm_min,
					       local->tm_sec);
	return LocalCount{ wall, local->tm_sec, offset_of(*local) };
}

std::optional<Moment> StreamZone::moment(const std::tm &wanted)
{
	return fresh_mktime(wanted, *this);
}

}  // namespace epochconv
