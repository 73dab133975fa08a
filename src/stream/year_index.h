// This file indexes a snapshot's proven spans by UTC year, so that a plain
// line's moment is found from its year with a few comparisons: the spans
// of the table that cover a year, each as seconds into it, filled the
// first time a line needs the year, and cleared with the snapshot.  Years
// whose spans are alike share them, so that lines that jump between far
// years find them in the cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "ground/calendar.h"

namespace epochconv {

// The spans that cover a UTC year, as seconds from its January 1: a shape
// that every year alike has.  Span i runs from bound[i] up to bound[i + 1];
// the first starts at or before the year, the last ends at or after it,
// each cut to `reach` beyond it, which no offset spans, so that the checks
// below answer as over the whole span.  All zeros, the shape of no year,
// of length 0, which no check holds.
struct YearShape {
	static constexpr std::size_t max_spans = 7;
	static constexpr std::int32_t reach = 4 * seconds_per_day;
	// A span of an offset as large as this is not indexed.
	static constexpr std::int32_t max_offset = 3 * seconds_per_day;
	// The offset that leaves a span to glibc, as the second of a leap,
	// which glibc alone answers: far enough that no wall time's count, nor
	// any count's local time, lies in the year.
	static constexpr std::int32_t left_to_glibc = -(1 << 30);

	std::int32_t seconds;  // the year's length
	// 0 where the year is left to the full lookup, its bounds then all
	// past its end and its first offset left_to_glibc, so that neither
	// check below holds.
	std::uint8_t spans;
	bool leap;
	// The days of the year before each month's first, less one, by the
	// month's number, 1 to 12.
	std::array<std::int16_t, 13> days_before;
	std::array<std::int32_t, max_spans + 1> bound;
	// How far local time lies ahead of the count: the offset east of UTC,
	// less the leap seconds so far.
	std::array<std::int32_t, max_spans> offset;

	constexpr std::int32_t length() const { return seconds; }
	// Seconds into the year of a day of a month, 1 to 12, and a time of
	// day in seconds; any day carries.
	constexpr std::int32_t seconds_into(int month, int day, int clock) const
	{
		return (days_before[static_cast<std::size_t>(month)] + day) * static_cast<std::int32_t>(seconds_per_day) + clock;
	}

	// The span holding a second of the year, 0 to its length: the count of
	// the bounds after the first that lie at or before it, as bounds past
	// the last span's end are the largest there are.  By compares, not
	// branches, as a stream's lines fall on either side of a change at
	// random; two of them for a year of two changes at most, the most
	// common.
	constexpr std::size_t span_of(std::int32_t into) const
	{
		std::size_t i = static_cast<std::size_t>(into >= bound[1]) + (into >= bound[2]);
		if (spans > 3) [[unlikely]]
			for (std::size_t k = 3; k < max_spans; k++)
				i += into >= bound[k];
		return i;
	}

	// Seconds into the year of the count whose local time is `wall`,
	// seconds into the year read as UTC, where the span holding wall holds
	// it at its own offset: the first guess of mktime's search, and its
	// answer there.  None where the search would go on.
	constexpr std::optional<std::int32_t> first_guess(std::int32_t wall) const
	{
		std::size_t i = span_of(wall);
		std::int32_t count = wall - offset[i];
		if (count < bound[i] || count >= bound[i + 1])
			return std::nullopt;
		return count;
	}
};

// A year as the index holds it: its first second and its shape, which is
// no year's where the year is not filled.
struct IndexedYear {
	std::int64_t start;
	const YearShape *shape;
};

// The years 1 to 9999, the years of a plain line.
class YearIndex {
public:
	static constexpr std::int64_t first_year = 1, last_year = 9999;
	// The kinds of year that are all alike, 0 to alike_kinds - 1.
	static constexpr std::size_t alike_kinds = 28;
	// Room for the shapes of some hundreds of years of changes, more than
	// any zone of tzdata has, two of them those of no year and of no room;
	// the shape of a year beyond them is that of no room, which holds no
	// check either, so that its lines go to the full lookup.
	static constexpr std::size_t max_shapes = 512;

	constexpr YearIndex() = default;

	// The year as it is held: a year outside the index, or not filled, of
	// no year's shape.
	IndexedYear find(std::int64_t year) const
	{
		if (year < first_year || year > last_year)
			return { 0, &shapes_[0] };
		Held held = years_[static_cast<std::size_t>(year - first_year)];
		return { start_of(held), &shapes_[shape_of(held)] };
	}
	bool filled(const IndexedYear &year) const { return year.shape != &shapes_[0]; }
	// Whether a year of a kind whose years are all alike is filled.
	bool has_alike(std::size_t kind) const { return alike_[kind] != 0; }
	// A year inside the index filled with this shape, which the years of
	// `kind` share where it is given; the same shape found, if another
	// year has it, else kept.
	IndexedYear fill(std::int64_t year, std::int64_t start, const YearShape &shape, std::optional<std::size_t> kind);
	// A year filled with the shape of its kind, which has_alike() holds.
	IndexedYear fill_alike(std::int64_t year, std::int64_t start, std::size_t kind)
	{
		return hold(year, start, alike_[kind]);
	}
	// A year a line needed that is not filled, 0 for none: for a year
	// outside the index, none.
	void note(std::int64_t year)
	{
		if (year >= first_year && year <= last_year)
			noted_ = year;
	}
	std::int64_t take_noted() { return std::exchange(noted_, 0); }
	// Every year unfilled: only those filled are written.
	void clear();

private:
	static constexpr std::size_t years = last_year - first_year + 1;
	static constexpr std::uint32_t no_room = 1;
	// The shapes of one span kept to be shared, as every year before a
	// zone's first change has one, and every year of a fixed offset.
	static constexpr std::size_t max_shared = 16;

	// A year's first day, from 1970's, times 2^9, plus its shape's index,
	// 0 for none: four bytes a year, so that lines that jump between far
	// years find theirs in the cache.
	using Held = std::int32_t;
	static constexpr unsigned shape_bits = 9;
	static_assert(max_shapes == 1 << shape_bits);
	static_assert((last_year - 1970) * 366 < std::int64_t{ 1 } << (31 - shape_bits));
	static constexpr Held held(std::int64_t start, std::uint32_t shape)
	{
		return static_cast<Held>(static_cast<std::uint32_t>(start / seconds_per_day) << shape_bits | shape);
	}
	static constexpr std::int64_t start_of(Held held) { return std::int64_t{ held >> shape_bits } * seconds_per_day; }
	static constexpr std::uint32_t shape_of(Held held) { return static_cast<std::uint32_t>(held) & (max_shapes - 1); }
	std::uint32_t shape_index(const YearShape &shape);
	IndexedYear hold(std::int64_t year, std::int64_t start, std::uint32_t shape);

	// All zeros at first, so that a zone held in static memory lies in the
	// program's zeroed memory, not in its file.
	std::array<Held, years> years_{};
	std::array<YearShape, max_shapes> shapes_{};
	// The shapes kept, after those of no year and of no room.
	std::size_t kept_ = 0;
	std::array<std::uint32_t, max_shared> shared_{};
	std::size_t shared_count_ = 0;
	std::array<std::uint32_t, alike_kinds> alike_{};
	// The years filled, each once, to be cleared.
	std::array<std::int16_t, years> filled_{};
	std::size_t filled_count_ = 0;
	std::int64_t noted_ = 0;
};

}  // namespace epochconv
