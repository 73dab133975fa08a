#include "stream_zone.h"

#include <algorithm>

namespace epochconv {

std::optional<std::tm> StreamZone::load(LocalTimeFunction glibc)
{
	glibc_ = glibc;
	reloads_left_ = max_reloads;
	// The files as they are before glibc opens them, to be those read after.
	find_zone_files(zone_.files, Identify::Yes);
	std::optional<std::tm> epoch = glibc_function()(0);
	if (learn() == Learnt::Disagreed)
		reload(Reload::Disagreed);
	// That first question may itself be one glibc remembers.
	remembered_ = zone_.memory.changed_by(0);
	return epoch;
}

// The zone is loaded from the files found and the table learns it: the
// state that follows.
Learnt StreamZone::learn()
{
	years_.forget();
	load_zone(zone_);
	Learnt learnt = learn_zone(table_, zone_, glibc_function());
	state_ = learnt == Learnt::Nothing ? State::LeftToGlibc : State::Learnt;
	return learnt;
}

// The one way the zone changes state: glibc loads the zone anew, and the
// table learns it anew where the files are others than those learnt, or
// where learning disagreed or had given up.  Learning that disagrees again
// makes glibc load the zone again, a few times at most, after which the
// zone is left unsettled, loaded anew where it can be, until the next
// recheck.
void StreamZone::reload(Reload why)
{
	if (why == Reload::FilesChanged)
		reloads_left_ = max_reloads;
	for (;;) {
		// A reset of what glibc remembers learns nothing anew where the
		// files are those loaded, as told before they are found over them.
		bool same_files = why == Reload::Remembered && state_ != State::Unsettled && !zone_.files_changed();
		find_zone_files(zone_.files, Identify::Yes);
		bool cannot = why == Reload::Disagreed && reloads_left_-- <= 0;
		if (cannot || !reload_zone(zone_.files.file.file)) {
			if (why == Reload::Disagreed) {
				table_.forget();
				years_.forget();
				state_ = State::Unsettled;
			}
			return;
		}
		remembered_ = false;
		if (same_files)
			return;
		if (learn() != Learnt::Disagreed)
			return;
		why = Reload::Disagreed;
	}
}

void StreamZone::recheck()
{
	if (state_ == State::Unsettled || zone_.files_changed())
		reload(Reload::FilesChanged);
}

// Out of the way of the lookup, which nearly always finds its span.
std::optional<Span> StreamZone::span_learnt(std::int64_t t, const SpanTable::Lookup &found)
{
	if (found.kind == SpanTable::Lookup::Kind::AskGlibc)
		return std::nullopt;
	if (learn_pending(table_, found, glibc_function()) == Learnt::Disagreed) {
		reload(Reload::Disagreed);
		return std::nullopt;
	}
	SpanTable::Lookup learnt = table_.find(t);
	return learnt.kind == SpanTable::Lookup::Kind::Known ? std::optional<Span>(learnt.span) : std::nullopt;
}

// The year's spans, taken from the table one after another from January
// 1 on; none where one is unknown, or where more are needed than an entry
// holds.  A year of a rule's tail is like every other of its kind: the
// first of a kind is taken from the table, and copied for the others.
const YearSpans *StreamZone::index_year(std::int64_t year)
{
	if (year < YearIndex::first_year || year > YearIndex::last_year)
		return nullptr;
	// Only here may a plain line ask glibc, as its spans are learnt.
	start_line();
	std::uint32_t generation = years_.generation();
	YearSpans &entry = years_.slot(year);
	std::int64_t start = start_of_year(year);
	bool leap = is_leap_year(year);
	std::optional<std::size_t> kind = table_.alike_years_kind(year, start, leap);
	YearSpans *alike = kind ? &years_.alike(*kind) : nullptr;
	bool copied = alike && alike->generation == generation;
	if (copied)
		entry = *alike;
	else
		fill_year(entry, start, leap);
	entry.start = start;
	entry.year = static_cast<std::int16_t>(year);
	// Learning a span may have made glibc load the zone anew, and the
	// index forget its years: the year is then left to the next line.
	if (years_.generation() != generation) {
		entry.generation = 0;
		return nullptr;
	}
	entry.generation = generation;
	if (alike && !copied)
		*alike = entry;
	return entry.spans != 0 ? &entry : nullptr;
}

void StreamZone::fill_year(YearSpans &entry, std::int64_t start, bool leap)
{
	entry.start = start;
	entry.leap = leap;
	auto into = [&entry](std::int64_t t) {
		std::int64_t from = t - entry.start;
		return static_cast<std::int32_t>(std::clamp<std::int64_t>(from, -YearSpans::reach, entry.length() + YearSpans::reach));
	};
	std::uint8_t n = 0;
	for (std::int64_t t = start, end = start + entry.length(); t < end;) {
		std::optional<Span> glibc_only = table_.glibc_only_segment(t);
		std::optional<Span> within = glibc_only ? glibc_only : span(t);
		bool fits = within && within->start <= t && within->end > t && (n == 0 || within->start == t) &&
			    within->shift() > -YearSpans::max_offset && within->shift() < YearSpans::max_offset;
		if (!fits || n == YearSpans::max_spans) {
			n = 0;
			break;
		}
		if (n == 0)
			entry.bound[0] = into(within->start);
		entry.offset[n] = glibc_only ? YearSpans::glibc_only : static_cast<std::int32_t>(within->shift());
		entry.bound[++n] = into(within->end);
		t = within->end;
	}
	entry.spans = n;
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
	std::optional<FreshMoment> found = fresh_mktime(wanted, *this);
	if (!found)
		return std::nullopt;
	const Moment &moment = found->moment;
	if (found->unique)
		return CivilLookup{ CivilKind::Unique, moment, true, moment, moment };
	return judge_kind(*this, wanted, moment, zone_.offsets.all());
}

}  // namespace epochconv
