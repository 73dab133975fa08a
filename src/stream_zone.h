// This file keeps the zone as a stream keeps it, answering each line as a
// new process would.  It loads the zone once (loaded_zone.h), identified
// before glibc opens it and watched for a replacement; learns the span
// table of glibc's answers (learn.h); gives local times from the table
// where it proves glibc's answer, else glibc's own, and mktime's answer by
// the fresh search (fresh.h); and resets glibc's zone state before a line
// where an earlier line would have changed it.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#include "fresh.h"
#include "learn.h"
#include "loaded_zone.h"
#include "local_time.h"
#include "spans.h"
#include "year_index.h"
#include "zone.h"

namespace epochconv {

class StreamZone {
public:
	// Where the zone stands with glibc.
	enum class State {
		// There is nothing for the table to learn of the files glibc
		// holds: every answer is glibc's.  First, as the zone's memory is
		// all zeros before it is loaded.
		LeftToGlibc,
		// glibc holds the files loaded, and the table what its answers
		// prove of them.
		Learnt,
		// glibc's answers showed that it holds another zone than the files
		// read, after the few loads tried: every answer is glibc's, and the
		// next recheck loads the zone anew, whatever the files are then.
		Unsettled,
	};
	// Why glibc loads the zone anew.
	enum class Reload {
		FilesChanged,  // a recheck found other files, or the zone unsettled
		Disagreed,     // learning found glibc holding another zone
		Remembered,    // what glibc remembers would change a line's first answer
	};

	// Until it is loaded, it knows no span and asks glibc for everything:
	// the fresh search over glibc alone, as the tests hold the table to.
	constexpr StreamZone() = default;

	// Loads the zone as glibc does on its first conversion, and learns what
	// glibc's answers there prove, asking them of `glibc`.  Returns glibc's
	// answer at the Epoch.
	std::optional<std::tm> load(LocalTimeFunction glibc = glibc_local_time);
	// The zone as last loaded: what glibc makes of TZ, and TZ itself.
	const LoadedZone &loaded() const { return zone_; }
	State state() const { return state_; }
	// Each line is answered as by a new process: where what glibc
	// remembers of earlier lines would change the answer to a line's first
	// question, glibc's zone state is reset before it, and with it the
	// rest of the line's.
	void start_line() { first_question_ = true; }
	// Answers from the zone's files as they are now: if one was replaced
	// or written since, glibc loads them again and the table learns them.
	void recheck();

	std::optional<LocalTime> local_time(std::int64_t t);
	std::optional<Moment> moment(const Civil &wanted)
	{
		std::optional<FreshMoment> found = fresh_mktime(wanted, *this);
		return found ? std::optional<Moment>(found->moment) : std::nullopt;
	}
	std::optional<CivilLookup> lookup(const Civil &wanted);
	std::optional<LocalCount> local_count(std::int64_t t);
	// The proven span that holds t, learnt first where the table says so.
	std::optional<Span> span(std::int64_t t)
	{
		SpanTable::Lookup found = table_.find(t);
		if (found.kind == SpanTable::Lookup::Kind::Known) [[likely]]
			return found.span;
		return span_learnt(t, found);
	}
	// The proven spans of a UTC year, 1 to 9999, where they all are and
	// are few; else none, and a moment of the year is left to span().
	const YearSpans *year_spans(std::int64_t year)
	{
		if (const YearSpans *found = years_.find(year)) [[likely]]
			return found->spans != 0 ? found : nullptr;
		return index_year(year);
	}
	const SpanTable &table() const { return table_; }
	std::int64_t offset_spread() const { return zone_.offsets.spread(); }

private:
	// How often glibc is made to load a zone again that it seems to hold
	// otherwise than it was read, before the zone is left unsettled.
	static constexpr int max_reloads = 3;

	// glibc's own answer, as a new process would give it.
	std::optional<std::tm> ask_glibc(std::int64_t t)
	{
		if (first_question_) {
			first_question_ = false;
			if (remembered_ && zone_.memory.changes_answer(t))
				reload(Reload::Remembered);
		}
		remembered_ = remembered_ || zone_.memory.changed_by(t);
		return glibc_function()(t);
	}
	std::optional<Span> span_learnt(std::int64_t t, const SpanTable::Lookup &found);
	Learnt learn();
	void reload(Reload why);
	const YearSpans *index_year(std::int64_t year);
	void fill_year(YearSpans &entry, std::int64_t start, bool leap);

	SpanTable table_;
	YearIndex years_;
	// glibc's localtime_r, or what a test stands in for it with; null
	// for glibc's own, so that the zone, held in static memory, lies in the
	// program's zeroed memory, not in its file.
	LocalTimeFunction glibc_ = nullptr;
	LocalTimeFunction glibc_function() const { return glibc_ ? glibc_ : glibc_local_time; }
	LoadedZone zone_{};
	State state_ = State::LeftToGlibc;
	// Whether glibc has been asked what it would remember since it was
	// last loaded.
	bool remembered_ = false;
	bool first_question_ = false;
	int reloads_left_ = 0;
};
static_assert(YearIndex::alike_kinds == 2 * SpanTable::year_kinds);
static_assert(TimeZone<StreamZone>);
static_assert(SearchableZone<StreamZone>);

}  // namespace epochconv
