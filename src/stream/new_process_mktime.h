// This file finds mktime's answer as a new process gets it.
//
// mktime inverts localtime by search: it reads the wanted fields as UTC
// for a first guess and moves each guess by the difference between the
// wanted fields and those that localtime gives for it.  glibc starts that
// search from the offset its previous call found, so in a stream its
// answer in a skipped or repeated hour would depend on the line before;
// a new process starts from an offset of 0, as this search always does.
#pragma once

#include <concepts>
#include <cstdint>
#include <numeric>
#include <optional>

#include "ground/calendar.h"
#include "ground/local_time.h"
#include "stream/spans.h"

namespace epochconv {

// As much of a local time as the search needs: its fields as a count,
// read as UTC, and its second, 60 in a leap second.
struct LocalCount {
	std::int64_t wall;
	int second;
	UtcOffset offset;
};

// What the search asks of a zone: the proven span that holds a moment,
// where there is one, the local time of any moment, and how far apart its
// offsets lie at most.
template <typename Zone>
concept SearchableZone = requires(Zone &zone, std::int64_t t) {
	{ zone.span(t) } -> std::same_as<std::optional<Span>>;
	{ zone.local_count(t) } -> std::same_as<std::optional<LocalCount>>;
	{ zone.offset_spread() } -> std::same_as<std::int64_t>;
};

// The wanted fields as one count, the month brought into its year and
// every other field left to carry.  The search counts 60 seconds to every
// minute, so seconds outside 0 to 59 are held inside for it and added
// back at the end.
struct Wanted {
	std::int64_t wall;  // with the seconds held
	int held_second;
	int second;
};
inline Wanted read_wanted(const Civil &fields)
{
	int held = fields.second;
	if (static_cast<unsigned>(held) > 59) [[unlikely]]
		held = held < 0 ? 0 : 59;
	return { seconds_of(fields, held), held, fields.second };
}

namespace mktime_search {

inline constexpr int max_probes = 6;

struct Probe {
	std::int64_t at;
	LocalCount local;
};

// Local time at t or, where its year would not fit an int, at the moment
// nearest to t on the way to the Epoch whose year does.
template <SearchableZone Zone>
std::optional<Probe> probe(Zone &zone, std::int64_t t)
{
	if (std::optional<LocalCount> local = zone.local_count(t))
		return Probe{ t, *local };
	std::int64_t beyond = t, within = 0;
	std::optional<Probe> nearest;
	for (;;) {
		std::int64_t middle = std::midpoint(beyond, within);
		if (middle == beyond || middle == within)
			return nearest;
		if (std::optional<LocalCount> local = zone.local_count(middle)) {
			within = middle;
			nearest = Probe{ middle, *local };
		} else {
			beyond = middle;
		}
	}
}

// Probes from the first guess until the local time is the wanted one, or
// the search goes back and forth across a skipped hour.
template <SearchableZone Zone>
std::optional<Probe> search(Zone &zone, const Wanted &wanted)
{
	std::int64_t guess = wanted.wall;
	// A search that comes back to the guess before last, not the last,
	// is going back and forth across a skipped hour.
	std::int64_t last = guess, before_last = guess;
	bool last_dst = false;
	for (int probes = 1;; probes++) {
		std::optional<Probe> found = probe(zone, guess);
		if (!found)
			return std::nullopt;
		std::int64_t miss = wanted.wall - found->local.wall;
		if (miss == 0)
			return found;
		// A new process then takes this side of the hour, unless only the
		// side before is daylight saving time.
		bool across_a_gap = found->at == before_last && found->at != last;
		if (across_a_gap && last_dst <= found->local.offset.dst)
			return found;
		if (probes == max_probes)
			return std::nullopt;
		before_last = last;
		last = found->at;
		last_dst = found->local.offset.dst;
		guess = found->at + miss;
	}
}

}  // namespace mktime_search

// The search's answer, and whether it is the only moment with the wanted
// local time, as the first guess shows where it finds it at once: farther
// from both ends of its span than the zone's offsets lie apart, no other
// moment can have it, as any other would lie in the same span, at the same
// offset.  Where false, it may be the only one still.
struct SearchedMoment {
	Moment moment;
	bool unique;
};

// The count for the wanted fields, asking `zone` for local times; none
// where mktime would fail.
template <SearchableZone Zone>
std::optional<SearchedMoment> new_process_mktime(const Civil &wanted_fields, Zone &zone)
{
	Wanted wanted = read_wanted(wanted_fields);
	// Most often the first guess, the fields read as UTC, and the moment
	// that its offset gives lie in one span.
	if (std::optional<Span> span = zone.span(wanted.wall)) {
		std::int64_t count = wanted.wall - span->shift();
		if (count >= span->start && count < span->end && wanted.second == wanted.held_second) {
			std::int64_t spread = zone.offset_spread();
			return SearchedMoment{ { count, span->offset }, count - span->start >= spread && span->end - count > spread };
		}
	}
	std::optional<mktime_search::Probe> found = mktime_search::search(zone, wanted);
	if (!found)
		return std::nullopt;
	Moment moment{ found->at, found->local.offset };
	if (wanted.second == found->local.second)
		return SearchedMoment{ moment, false };
	// Where the search settled on a leap second's 60 instead of a wanted
	// 0, the moment is one second on.
	bool leap_second = wanted.held_second == 0 && found->local.second == 60;
	moment.count += wanted.second - wanted.held_second + leap_second;
	std::optional<LocalCount> local = zone.local_count(moment.count);
	if (!local)
		return std::nullopt;
	return SearchedMoment{ { moment.count, local->offset }, false };
}

}  // namespace epochconv
