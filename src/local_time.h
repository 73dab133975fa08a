// This file says what a conversion asks of a zone, as the concept
// TimeZone, which two zones implement: glibc alone, for a single run
// (glibc_zone.h), and a stream's zone, which answers from what it has
// proven of glibc's answers as a new process would get them
// (stream_zone.h).  It also judges whether a wanted local time exists.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>

#include "calendar.h"

namespace epochconv {

// A zone's offset from UTC at some moment, and its daylight saving flag.
struct UtcOffset {
	std::int32_t seconds;  // east of UTC, as tm_gmtoff
	bool dst;
	bool operator==(const UtcOffset &) const = default;
};

// A moment of local time, as localtime_r gives it.
struct LocalTime {
	Civil civil;
	UtcOffset offset;
};

// A count of seconds, and the zone's offset there.
struct Moment {
	std::int64_t count;
	UtcOffset offset;
	bool operator==(const Moment &) const = default;
};

// How many moments have a wanted local time: one, none (it was skipped, as
// clocks went forward) or more (it was repeated, as they went back).
enum class CivilKind { Unique, Skipped, Repeated };

// mktime's answer for wanted fields, and whether the local time exists.
struct CivilMoment {
	Moment moment;  // mktime's
	// None where the zone was not asked to judge it, as a single run pays
	// for every question it asks glibc.
	std::optional<CivilKind> kind;
	// Where the time exists, a moment that has it: mktime's where its local
	// time is the wanted one, else the earliest that has it.
	Moment existing;
};

// What a zone must answer, and how: a conversion is compiled for each of
// the two, so that a stream's every line calls its zone directly.
template <typename Zone>
concept TimeZone = requires(Zone &zone, std::int64_t t, const Civil &wanted) {
	// localtime_r's answer at t; none where its year would not fit an int.
	{ zone.local_time(t) } -> std::same_as<std::optional<LocalTime>>;
	// mktime's answer for the wanted fields, which may lie outside their
	// ranges, as a new process gets it, and their kind where the zone
	// judges it; none where mktime fails.
	{ zone.moment(wanted) } -> std::same_as<std::optional<CivilMoment>>;
};

// The moment near t, found from a guess, whose local time is `wanted`: t
// itself, or t moved by what its local time misses by, which is a leap
// correction where t had the offset guessed; a second earlier for a leap
// second, whose count is the next second's.
template <typename Zone>
std::optional<Moment> moment_near(Zone &zone, std::int64_t t, const Civil &wanted, std::int64_t wall)
{
	std::optional<LocalTime> local = zone.local_time(t);
	if (!local)
		return std::nullopt;
	if (local->civil == wanted)
		return Moment{ t, local->offset };
	std::int64_t miss = wall - seconds_of(local->civil);
	std::int64_t moved = t + (miss != 0 ? miss : -1);
	for (std::int64_t at : { moved, moved - 1 }) {
		std::optional<LocalTime> there = zone.local_time(at);
		if (there && there->civil == wanted)
			return Moment{ at, there->offset };
		if (wanted.second != 60)
			break;
	}
	return std::nullopt;
}

// The kind of the wanted fields, judged by asking the zone at the moment
// each of its offsets would give them: a moment whose local time is the
// wanted one has one of the zone's offsets.  mktime's own search may
// settle elsewhere where a short span lies between two others.
template <typename Zone>
CivilMoment judge_kind(Zone &zone, const Civil &wanted, const Moment &found, std::span<const std::int32_t> offsets)
{
	Civil want = normalised(wanted);
	std::int64_t wall = seconds_of(want);
	std::optional<Moment> earliest;
	bool several = false, found_has_it = false;
	for (std::int32_t offset : offsets) {
		std::optional<Moment> at = moment_near(zone, wall - offset, want, wall);
		if (!at)
			continue;
		found_has_it = found_has_it || at->count == found.count;
		several = several || (earliest && at->count != earliest->count);
		if (!earliest || at->count < earliest->count)
			earliest = at;
	}
	if (!earliest)
		return { found, CivilKind::Skipped, found };
	return { found, several ? CivilKind::Repeated : CivilKind::Unique, found_has_it ? found : *earliest };
}

}  // namespace epochconv
