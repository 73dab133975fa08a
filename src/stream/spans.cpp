/*
 * Writes the proven facts into the span table and looks up moments in a rule's years. Transitions
 * go in before the tail, since storing them moves the tail's start to the last one. A rule's tail
 * starts with no kind of year known, so years are set after it.
 */
#include "stream/spans.h"

#include <algorithm>

namespace epochconv {

// Field by field: a copy of the whole would be a call to memcpy.
void SpanTable::forget()
{
	// With the tail starting at the lowest moment and left to glibc, find() answers none
	// everywhere.
	transitions_ = 0;
	tail_correction_ = 0;
	tail_start_ = -int_years;
	tail_ = Tail::AskGlibc;
	for (Year &year : year_)
		year.known = false;
	for (Year &year : early_)
		year.known = false;
	before_epoch_.known = false;
}

void SpanTable::set_segments(const Tzif &file, UtcOffset before_first)
{
	set_segments(
		file.transition_count(), [&file](std::size_t i) { return file.transition(i); },
		[&file](std::size_t i) { return SegmentKind{ file.type_after(i) }; }, SegmentKind{ before_first });
}

void SpanTable::set_fixed_tail(std::int64_t from, UtcOffset offset, std::int32_t correction)
{
	tail_start_ = from;
	tail_correction_ = correction;
	fixed_ = { from, int_years, offset, correction };
	tail_ = Tail::Fixed;
}

void SpanTable::set_yearly_tail(std::int64_t from, std::int64_t first_full_year, UtcOffset standard,
				UtcOffset daylight, std::int32_t correction)
{
	tail_start_ = from;
	tail_correction_ = correction;
	tail_ = Tail::Yearly;
	// Years before 1970 are never ruled ones, however early the rule starts.
	first_full_year_ = std::max(first_full_year, first_ruled_year);
	standard_ = standard;
	daylight_ = daylight;
	for (Year &year : year_)
		year.known = false;
	for (Year &year : early_)
		year.known = false;
	before_epoch_.known = false;
}

void SpanTable::index_transitions()
{
	// Unsigned, so that the difference of two far-apart transitions cannot overflow. There must be
	// at least one transition.
	auto first = static_cast<std::uint64_t>(transition_[0]);
	std::uint64_t width = static_cast<std::uint64_t>(transition_[transitions_ - 1]) - first;
	bucket_shift_ = 0;
	// A width of 5000 gives a shift of 3: 1250 buckets are too many, 625 fit.
	while ((width >> bucket_shift_) >= max_buckets)
		bucket_shift_++;
	std::size_t k = 0;
	for (std::size_t b = 0; b <= (width >> bucket_shift_); b++) {
		auto start = static_cast<std::int64_t>(first + (static_cast<std::uint64_t>(b) << bucket_shift_));
		// Stops by the last transition, as no bucket starts after it.
		while (transition_[k] < start)
			k++;
		bucket_[b] = static_cast<std::uint16_t>(k);
	}
}

std::optional<Span> SpanTable::in_year(std::int64_t t) const
{
	YearDay day = year_day_of(t);
	std::int64_t january = floor_div(t, seconds_per_day) - day.days_in;
	bool early = day.year < first_ruled_year;
	if (early && (day.year < 1 || day.year > year_before_epoch))
		return std::nullopt;
	const Year &year = day.year == year_before_epoch ? before_epoch_ : (early ? early_ : year_)[year_kind(january, day.leap)];
	if (!year.known)
		return std::nullopt;
	std::int64_t start = january * seconds_per_day, next = start + (365 + day.leap) * seconds_per_day;
	std::int64_t into = t - start;
	const YearChanges &changes = year.changes;
	// Searches from the last change back; from[0] is 0, which ends it. With changes at 100 and
	// 200, 150 gives k = 1.
	int k = changes.changes;
	while (into < changes.from[static_cast<std::size_t>(k)])
		k--;
	auto j = static_cast<std::size_t>(k);
	std::int64_t end = k < changes.changes ? start + changes.from[j + 1] : next;
	// The year in which the tail starts is the rule's from then on.
	return Span{ std::max(start + changes.from[j], tail_start_), end, changes.offset[j], tail_correction_ };
}

}  // namespace epochconv
