// This file keeps the zone as a stream keeps it, answering each line as a
// new process would.  It finds the files glibc reads before glibc opens
// them, and watches them for a replacement; holds a snapshot of what the
// files glibc loaded prove of its answers (snapshot.h), made anew where
// they change; gives local times from the snapshot's spans where they
// hold, else glibc's own, and mktime's answer by a new process's search
// (new_process_mktime.h); and has glibc load the zone anew before a line where what it
// remembers of earlier lines would change that line's answer.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#include "glibc/loaded_zone.h"
#include "glibc/time_zone.h"
#include "glibc/zone.h"
#include "stream/new_process_mktime.h"
#include "stream/snapshot.h"

namespace epochconv {

class StreamZone {
public:
	// Where the zone stands with glibc, as the snapshot and its making say.
	enum class State {
		// The snapshot proves nothing of the files glibc holds: every
		// answer is glibc's.
		LeftToGlibc,
		// The snapshot holds what glibc's answers prove of the files.
		Learnt,
		// glibc's answers showed that it holds another zone than the files
		// read, after the few loads tried: there is no snapshot, every
		// answer is glibc's, and the next recheck loads the zone anew,
		// whatever the files are then.
		Unsettled,
	};

	// Until it is loaded, it knows no span and asks glibc for everything:
	// the fresh search over glibc alone, as the tests hold the table to.
	constexpr StreamZone() = default;

	// Loads the zone as glibc does on its first conversion, and makes a
	// snapshot of what glibc's answers prove, asking them of `glibc`.
	// Returns glibc's answer at the Epoch.
	std::optional<std::tm> load(LocalTimeFunction glibc = glibc_local_time);
	// Answers from the zone's files as they are now: if one was replaced
	// or written since, glibc loads them again and a snapshot is made of
	// them.
	void recheck();
	// The zone as last loaded: what glibc makes of TZ, and TZ itself.
	const LoadedZone &loaded() const { return snapshot_.loaded(); }
	State state() const
	{
		return !settled_ ? State::Unsettled : snapshot_.table().empty() ? State::LeftToGlibc : State::Learnt;
	}
	// Each line is answered as by a new process: see GlibcRecall.
	void start_line() { recall_.start_line(); }

	std::optional<LocalTime> local_time(std::int64_t t);
	std::optional<Moment> moment(const Civil &wanted)
	{
		std::optional<SearchedMoment> found = new_process_mktime(wanted, *this);
		return found ? std::optional<Moment>(found->moment) : std::nullopt;
	}
	std::optional<CivilLookup> lookup(const Civil &wanted);
	std::optional<LocalCount> local_count(std::int64_t t);
	// The proven span that holds t.
	std::optional<Span> span(std::int64_t t) const { return snapshot_.span(t); }
	std::int64_t offset_spread() const { return loaded().offsets.spread(); }

	// A plain line's answers, from its year's spans, where they hold them
	// at once, else none, for the full lookup, or for the line again once
	// index_noted_year() has indexed its year.  mktime's answer for fields
	// within their usual ranges in a year 1 to 9999, as its first guess,
	// the fields read as UTC, finds it.
	std::optional<std::int64_t> plain_moment(const Civil &fields) const
	{
		int clock = (fields.hour * 60 + fields.minute) * 60 + fields.second;
		IndexedYear year = snapshot_.held_year(fields.year);
		std::optional<std::int32_t> into = year.shape->first_guess(year.shape->seconds_into(fields.month, fields.day, clock));
		if (!into) [[unlikely]] {
			snapshot_.note_if_not_held(fields.year, year);
			return std::nullopt;
		}
		return year.start + *into;
	}
	// localtime_r's answer at a count whose local time lies in its own UTC
	// year: its year guessed by the mean Gregorian year from year 1 on, at
	// most one year off, and checked.  Unsigned, so that one compare tells
	// a count before a year from one past it.  None as plain_moment's.
	std::optional<YearSecond> plain_local(std::int64_t count) const
	{
		constexpr std::int64_t year_1 = -62135596800;  // 0001-01-01 00:00:00 UTC
		std::uint64_t since = static_cast<std::uint64_t>(count) - static_cast<std::uint64_t>(year_1);
		auto guess = static_cast<std::int64_t>(1 + since / 31556952);
		IndexedYear year = snapshot_.held_year(guess);
		auto into = static_cast<std::uint64_t>(count - year.start);
		if (into >= static_cast<std::uint64_t>(year.shape->length())) [[unlikely]] {
			snapshot_.note_if_not_held(guess, year);
			guess = count < year.start ? guess - 1 : guess + 1;
			year = snapshot_.held_year(guess);
			into = static_cast<std::uint64_t>(count - year.start);
			if (into >= static_cast<std::uint64_t>(year.shape->length())) {
				snapshot_.note_if_not_held(guess, year);
				return std::nullopt;
			}
		}
		const YearShape &shape = *year.shape;
		auto local = static_cast<std::uint32_t>(static_cast<std::int32_t>(into) +
							shape.offset[shape.span_of(static_cast<std::int32_t>(into))]);
		if (local >= static_cast<std::uint32_t>(shape.length())) [[unlikely]] {
			snapshot_.note_if_not_held(guess, year);
			return std::nullopt;
		}
		return YearSecond{ static_cast<int>(guess), shape.leap, local };
	}

	// Whether a plain line left a year to index, which is now indexed, so
	// that the line is answered again.
	bool index_noted_year() const { return snapshot_.index_noted_year(); }

	// What the zone holds of glibc's answers, for the tests.
	const Snapshot &snapshot() const { return snapshot_; }

	// How often glibc loads a zone that it seems to hold otherwise than it
	// was read, the first load among them, before the zone is left
	// unsettled.
	static constexpr int max_loads = 4;

private:

	// glibc's own answer, as a new process would give it.
	std::optional<std::tm> ask_glibc(std::int64_t t)
	{
		const GlibcMemory &memory = loaded().memory;
		if (recall_.must_forget_before(t, memory))
			forget_what_glibc_remembers();
		recall_.asked(t, memory);
		return glibc_function()(t);
	}
	bool load_anew();
	void settle();
	void forget_what_glibc_remembers();

	// glibc's localtime_r, or what a test stands in for it with; null
	// for glibc's own, so that the zone, held in static memory, lies in the
	// program's zeroed memory, not in its file.
	LocalTimeFunction glibc_ = nullptr;
	LocalTimeFunction glibc_function() const { return glibc_ ? glibc_ : glibc_local_time; }
	// The files glibc reads for the zone, as found before its last load.
	ZoneFiles found_{};
	Snapshot snapshot_;
	// Whether the snapshot was made of the files glibc holds: false before
	// the first load, and where glibc's answers showed another zone.
	bool settled_ = false;
	GlibcRecall recall_;
};
static_assert(YearIndex::alike_kinds == 2 * SpanTable::year_kinds);
static_assert(TimeZone<StreamZone>);
static_assert(SearchableZone<StreamZone>);

}  // namespace epochconv
