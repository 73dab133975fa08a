// This file keeps what a stream has proven of glibc's offsets, as plain
// data: spans of time over which glibc's own way of computing shows that
// its answer cannot change, looked up without asking glibc.  learn.h
// fills it, and holds every fact of it to glibc's answers before it is
// used.
//
// glibc's localtime_r costs some hundreds of instructions a call, and far
// more past a zone file's last transition, where it parses the file's
// POSIX rule again every time.  Between two transitions of a zone file it
// keeps to one type; and under a POSIX rule it decides daylight saving
// time from two instants of each UTC year.  So a segment between two
// transitions holds one offset once glibc has given it at both ends, and a
// UTC year is known once its one or two changes are found.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "ground/calendar.h"
#include "ground/local_time.h"
#include "zonefiles/tzif.h"

namespace epochconv {

// A stretch of time with one offset: from start up to, not including, end.
// In a zone file with leap seconds, local time lies `correction` seconds
// behind what the offset alone makes of a count, the leap seconds so far.
struct Span {
	std::int64_t start;
	std::int64_t end;
	UtcOffset offset;
	std::int32_t correction = 0;
	// How far local time, read as UTC, lies ahead of a count of the span.
	constexpr std::int64_t shift() const { return std::int64_t{ offset.seconds } - correction; }
};

// What a segment between two transitions holds: an offset and a leap
// correction, or, for the second of a leap, glibc's answer alone, which
// is its 60.
struct SegmentKind {
	UtcOffset offset;
	std::int32_t correction = 0;
	bool glibc_only = false;
};

// The changes of a UTC year under a POSIX rule: one offset from the
// year's start, and after each of its one or two changes the next.
struct YearChanges {
	int changes;
	std::array<std::int64_t, 3> from;  // seconds into the year; from[0] is 0
	std::array<UtcOffset, 3> offset;
};

class SpanTable {
public:
	static constexpr std::size_t max_transitions = 1024;
	// glibc computes a year's changes from a rule the same way for every
	// year from 1970 on, by a day that depends only on whether the year is
	// a leap year and on the weekday of its January 1: 14 kinds of year.
	static constexpr std::size_t year_kinds = 14;
	// Years before this one glibc computes from 1970: it puts their changes
	// in 1970, at the days a year of their kind would have them, so that
	// each year up to last_early_year, whose every moment lies before them
	// whatever the rule's times, has one offset all year, the same for
	// every year of a kind.  1969, which a change put early enough may
	// reach, is learnt on its own; years before 1, whose weekdays glibc's
	// arithmetic takes otherwise, are left to glibc.
	static constexpr std::int64_t first_ruled_year = 1970;
	static constexpr std::int64_t last_early_year = 1968;
	static constexpr std::int64_t year_before_epoch = 1969;

	constexpr SpanTable() = default;
	// The span that holds t, where glibc's answer there is proven; none
	// where glibc alone answers.
	std::optional<Span> find(std::int64_t t) const;
	// Whether the table holds any span at all.
	bool empty() const { return transitions_ == 0 && tail_ == Tail::AskGlibc; }

	// What learning writes: each a fact that the file glibc read says, and
	// that learning then holds to glibc's answers, or one those prove.
	void forget();
	// The file's transitions, sorted and at most max_transitions, each the
	// end of the segment before it, with the type glibc keeps in each; the
	// tail starts at the last.
	void set_segments(const Tzif &file, UtcOffset before_first);
	// The same of n transitions, at(i) each, and the segment after(i), a
	// SegmentKind, after each.
	template <typename At, typename After>
	void set_segments(std::size_t n, At at, After after, SegmentKind before_first)
	{
		segment_[0] = before_first;
		for (std::size_t i = 0; i < n; i++) {
			transition_[i] = at(i);
			if (i + 1 < n)
				segment_[i + 1] = after(i);
		}
		transitions_ = n;
		tail_start_ = transition_[n - 1];
		index_transitions();
	}
	// The segments, 0 to the count of transitions less one: segment k ends
	// at transition k.
	std::size_t segment_count() const { return transitions_; }
	Span segment(std::size_t k) const;
	bool left_to_glibc(std::size_t k) const { return segment_[k].glibc_only; }
	// The segment that holds t where glibc alone answers there, as in the
	// second of a leap.
	std::optional<Span> glibc_only_segment(std::int64_t t) const
	{
		if (t < -int_years || t >= tail_start_ || transitions_ == 0)
			return std::nullopt;
		std::size_t k = segment_of(t);
		return segment_[k].glibc_only ? std::optional<Span>(segment(k)) : std::nullopt;
	}
	// The tail, from `from` up to int_years: one offset, or a POSIX rule's
	// years, whose answers are only ever its two offsets.
	void set_fixed_tail(std::int64_t from, UtcOffset offset, std::int32_t correction = 0);
	void set_yearly_tail(std::int64_t from, std::int64_t first_full_year, UtcOffset standard, UtcOffset daylight,
			     std::int32_t correction = 0);
	// Where the tail starts, and its leap correction, which no leap second
	// changes.
	std::int64_t tail_start() const { return tail_start_; }
	std::int32_t tail_correction() const { return tail_correction_; }
	void leave_tail_to_glibc() { tail_ = Tail::AskGlibc; }
	// A rule's tail, whose kinds of year learning learns each.
	bool yearly_tail() const { return tail_ == Tail::Yearly; }
	void set_year(std::size_t kind, const YearChanges &changes) { year_[kind] = { true, changes }; }
	void set_early_year(std::size_t kind, UtcOffset offset)
	{
		early_[kind] = { true, { 0, { 0, 0, 0 }, { offset, {}, {} } } };
	}
	void set_year_before_epoch(const YearChanges &changes) { before_epoch_ = { true, changes }; }
	// The kind of a UTC year whose every moment lies in a rule's tail,
	// which every year of the kind shares, as glibc computes each from
	// its kind alone: 0 to 13 after 1970, 14 to 27 up to 1968; none for
	// any other year.
	std::optional<std::size_t> alike_years_kind(std::int64_t year, std::int64_t start, bool leap) const
	{
		if (tail_ != Tail::Yearly || start < tail_start_ || year < 1 || (year > last_early_year && year < first_full_year_))
			return std::nullopt;
		std::size_t kind = year_kind(floor_div(start, seconds_per_day), leap);
		return year < first_ruled_year ? year_kinds + kind : kind;
	}
	// The first whole year of the rule, and the rule's own two offsets.
	std::int64_t first_full_year() const { return first_full_year_; }
	bool rule_offset(UtcOffset offset) const { return offset == standard_ || offset == daylight_; }

	// The kind of a year whose January 1 is that many days after
	// 1970-01-01, which was a Thursday.
	static std::size_t year_kind(std::int64_t january, bool leap)
	{
		return static_cast<std::size_t>(floor_mod(january + 4, 7) * 2 + leap);
	}

private:
	enum class Tail : unsigned char { AskGlibc, Fixed, Yearly };

	// A kind of year: known once learnt; else glibc answers its moments.
	struct Year {
		bool known;
		YearChanges changes;
	};

	std::optional<Span> in_segment(std::int64_t t) const;
	std::size_t segment_of(std::int64_t t) const;
	void index_transitions();
	std::optional<Span> in_year(std::int64_t t) const;

	// Transitions, each the end of the segment before it: segment k ends
	// at transition k, segment 0 starts at -int_years.
	std::size_t transitions_ = 0;
	std::array<std::int64_t, max_transitions> transition_{};
	std::array<SegmentKind, max_transitions> segment_{};
	// A coarse index of the transitions, so that finding the one after a
	// moment takes a step or two, not a binary search: bucket b covers
	// 2^bucket_shift_ seconds from the first transition on, and holds the
	// index of the first transition at or after its start.
	static constexpr std::size_t max_buckets = 1024;
	int bucket_shift_ = 0;
	std::array<std::uint16_t, max_buckets> bucket_{};
	// From tail_start_ on, up to int_years.  0 at first, which answers as
	// forget()'s -int_years does while there is no transition and no tail,
	// so that a table held in static memory is all zeros.
	std::int64_t tail_start_ = 0;
	Tail tail_ = Tail::AskGlibc;
	std::int32_t tail_correction_ = 0;
	Span fixed_{};
	// The UTC years of a POSIX rule by their kind, each learnt from the
	// first whole year of its kind from first_full_year_ on.
	std::int64_t first_full_year_ = 0;
	UtcOffset standard_{}, daylight_{};
	std::array<Year, year_kinds> year_{};
	// The years before 1969 by their kind, each of one offset.
	std::array<Year, year_kinds> early_{};
	Year before_epoch_{};
};

// The lookup is inline, as a stream's every line makes one or more.
inline std::optional<Span> SpanTable::find(std::int64_t t) const
{
	if (t < -int_years || t >= int_years)
		return std::nullopt;
	if (t < tail_start_)
		return in_segment(t);
	switch (tail_) {
	case Tail::Fixed:
		return fixed_;
	case Tail::Yearly:
		return in_year(t);
	case Tail::AskGlibc:
		break;
	}
	return std::nullopt;
}

// Its ends within int_years of the Epoch, beyond which the table answers
// nothing, so that arithmetic on them never overflows.
inline Span SpanTable::segment(std::size_t k) const
{
	std::int64_t start = k == 0 ? -int_years : std::max(transition_[k - 1], -int_years);
	return { start, std::min(transition_[k], int_years), segment_[k].offset, segment_[k].correction };
}

// The segment holding t, which lies before the last transition: the index
// of the first transition after it.
inline std::size_t SpanTable::segment_of(std::int64_t t) const
{
	if (t < transition_[0])
		return 0;
	std::uint64_t from_first = static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(transition_[0]);
	std::size_t k = bucket_[static_cast<std::size_t>(from_first >> bucket_shift_)];
	while (transition_[k] <= t)
		k++;
	return k;
}

inline std::optional<Span> SpanTable::in_segment(std::int64_t t) const
{
	if (transitions_ == 0)
		return std::nullopt;
	std::size_t k = segment_of(t);
	if (segment_[k].glibc_only)
		return std::nullopt;
	return segment(k);
}

}  // namespace epochconv
