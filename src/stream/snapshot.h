// This file holds what one load of the zone proves of glibc's answers: the
// files glibc read, read and parsed again, the spans over which glibc's
// answers follow from them, each held to glibc's answers, and those spans
// by year, for a plain line.  Learning makes it whole, or finds glibc
// holding another zone than the files read; after that it never changes,
// but for its index by year, a cache of its own spans, filled as lines
// first need a year.
#pragma once

#include <cstdint>
#include <optional>

#include "glibc/loaded_zone.h"
#include "stream/learn.h"
#include "stream/spans.h"
#include "stream/year_index.h"

namespace epochconv {

class Snapshot {
public:
	// Proves nothing until it is made, as one held in static memory is.
	constexpr Snapshot() = default;

	// A snapshot of the files found, which glibc has loaded since they were
	// found: read, parsed and proven of glibc's answers, asked of `ask`;
	// none where glibc's answers show another zone, and no span where
	// there is nothing to prove.
	Proof make(const ZoneFiles &found, LocalTimeFunction ask);
	// What it proved given up: every answer is glibc's.
	void drop();

	const LoadedZone &loaded() const { return zone_; }
	const SpanTable &table() const { return table_; }
	std::optional<Span> span(std::int64_t t) const { return table_.find(t); }
	// The proven spans of a UTC year, 1 to 9999, where they all are and
	// are few; else none, and a moment of the year is left to span().
	std::optional<IndexedYear> year_spans(std::int64_t year) const
	{
		IndexedYear held = years_.find(year);
		if (!years_.filled(held))
			held = index_year(year);
		return held.shape->spans != 0 ? std::optional<IndexedYear>(held) : std::nullopt;
	}
	// The same as the index holds the year already, of no year's shape
	// where it does not, or where it is left to span(): a line's own
	// answer makes no call.
	IndexedYear held_year(std::int64_t year) const { return years_.find(year); }
	// A year that a line found not held, noted for index_noted_year() to
	// index between lines.
	void note_if_not_held(std::int64_t year, const IndexedYear &held) const
	{
		if (!years_.filled(held))
			years_.note(year);
	}
	// Whether a year was noted since, which is now indexed.
	bool index_noted_year() const
	{
		std::int64_t year = years_.take_noted();
		if (year == 0)
			return false;
		index_year(year);
		return true;
	}

private:
	IndexedYear index_year(std::int64_t year) const;
	YearShape shape_of_year(std::int64_t start, bool leap) const;

	LoadedZone zone_{};
	SpanTable table_;
	// A cache of the table's spans, which is why it changes in a snapshot
	// that does not.
	mutable YearIndex years_;
};

}  // namespace epochconv
