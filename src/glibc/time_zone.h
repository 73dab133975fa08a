// This file says what a conversion asks of a zone, as the concept
// TimeZone, which two zones implement: glibc alone, for a single run
// (glibc_zone.h), and a stream's zone, which answers from what it has
// proven of glibc's answers as a new process would get them
// (stream/stream_zone.h).  It also judges whether a wanted local time
// exists, and how often.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>

#include "ground/calendar.h"
#include "ground/local_time.h"

namespace epochconv {

// How many moments have a wanted local time: one, none (it was skipped, as
// clocks went forward) or more (it was repeated, as they went back).
enum class CivilKind { Unique, Skipped, Repeated };

// What a wanted local time is in a zone: how many moments have it,
// mktime's answer for it as a new process gets it, the first and last
// moments that have it, which are one where it is unique, and where it is
// not, the change of the zone that skips or repeats it.  Where it was
// skipped, first and last are mktime's, which lacks it.
struct CivilLookup {
	CivilKind kind;
	Moment moment;       // mktime's
	bool moment_has_it;  // mktime's has the wanted local time
	Moment first, last;
	// Skipped or Repeated: the first second of the local time after the
	// change, where local time jumps past the wanted one or back to it.
	std::int64_t change;

	// A moment that has the wanted time, where one does: mktime's where
	// it has it, else the first.
	const Moment &existing() const { return moment_has_it ? moment : first; }
};

// What a conversion asks of a zone, and how: a conversion is compiled for
// each of the two, so that a stream's every line calls its zone directly.
template <typename Zone>
concept TimeZone = requires(Zone &zone, std::int64_t t, const Civil &wanted) {
	// localtime_r's answer at t; none where its year would not fit an int.
	{ zone.local_time(t) } -> std::same_as<std::optional<LocalTime>>;
	// mktime's answer for the wanted fields, which may lie outside their
	// ranges, as a new process gets it; none where mktime fails.
	{ zone.moment(wanted) } -> std::same_as<std::optional<Moment>>;
	// The same, with what the zone says of the wanted time: dearer, as it
	// asks the zone at every moment that could have it.
	{ zone.lookup(wanted) } -> std::same_as<std::optional<CivilLookup>>;
};

// The moment whose local time is `wanted`, `wall` read as UTC, where the
// zone has the offset: the wall time less the offset, moved by the leap
// seconds so far, which any local time there shows; or a second either
// way, where the wanted time or the one found is a leap second's 60.
template <typename Zone>
std::optional<Moment> moment_at_offset(Zone &zone, std::int64_t wall, std::int32_t offset, const Civil &wanted)
{
	std::int64_t t = wall - offset;
	std::optional<LocalTime> local = zone.local_time(t);
	if (!local)
		return std::nullopt;
	std::int64_t behind = t + local->offset.seconds - seconds_of(local->civil);
	std::int64_t at = t + behind;
	std::optional<LocalTime> there = behind == 0 ? local : zone.local_time(at);
	if (there && there->civil == wanted)
		return Moment{ at, there->offset };
	if (behind == 0 && wanted.second != 60)
		return std::nullopt;
	for (std::int64_t next : { at + 1, at - 1 })
		if (std::optional<LocalTime> near = zone.local_time(next); near && near->civil == wanted)
			return Moment{ next, near->offset };
	return std::nullopt;
}

// The first moment after `from`, up to `to`, whose local time, read as
// UTC, lies past `wall` (a change forward past a skipped time) or, where
// `past` is false, not past it (a change back to a repeated one): by
// halves, from a moment that is not so to one that is.
template <typename Zone>
std::int64_t change_between(Zone &zone, std::int64_t from, std::int64_t to, std::int64_t wall, bool past)
{
	auto changed = [&zone, wall, past](std::int64_t t) {
		std::optional<LocalTime> local = zone.local_time(t);
		return !local || (seconds_of(local->civil) > wall) == past;
	};
	while (to - from > 1) {
		std::int64_t middle = from + (to - from) / 2;
		(changed(middle) ? to : from) = middle;
	}
	return to;
}

// What the zone says of the wanted fields, judged by asking it at mktime's
// answer and at the moment each of its offsets would give them: a moment
// whose local time is the wanted one has one of the zone's offsets.
// mktime's own search may settle elsewhere where a short span lies
// between two others.
template <typename Zone>
CivilLookup judge_kind(Zone &zone, const Civil &wanted, const Moment &found, std::span<const std::int32_t> offsets)
{
	Civil want = normalised(wanted);
	std::int64_t wall = seconds_of(want);
	std::optional<Moment> first, last;
	auto consider = [&first, &last](const std::optional<Moment> &at) {
		if (at && (!first || at->count < first->count))
			first = at;
		if (at && (!last || at->count > last->count))
			last = at;
	};
	std::optional<LocalTime> local = zone.local_time(found.count);
	bool found_has_it = local && local->civil == want;
	if (found_has_it)
		consider(found);
	for (std::int32_t offset : offsets)
		consider(moment_at_offset(zone, wall, offset, want));
	if (!first) {
		// Between the moments the zone's farthest offsets give the time,
		// moved apart by more than leap seconds move local time, whose
		// local times lie before it and after it.
		constexpr std::int64_t past_leaps = 100;
		auto [least, most] = std::minmax_element(offsets.begin(), offsets.end());
		std::int64_t change = change_between(zone, wall - *most - past_leaps, wall - *least + past_leaps, wall, true);
		return { CivilKind::Skipped, found, false, found, found, change };
	}
	if (first->count == last->count)
		return { CivilKind::Unique, found, found_has_it, *first, *last, 0 };
	std::int64_t change = change_between(zone, first->count, last->count, wall, false);
	return { CivilKind::Repeated, found, found_has_it, *first, *last, change };
}

}  // namespace epochconv
