#include "stream/snapshot.h"

#include <algorithm>
#include <limits>

namespace epochconv {

Proof Snapshot::make(const ZoneFiles &found, LocalTimeFunction ask)
{
	years_.clear();
	zone_.files = found;
	load_zone(zone_);
	return learn_zone(table_, zone_, ask);
}

void Snapshot::drop()
{
	table_.forget();
	years_.clear();
}

// The year's spans, taken from the table one after another from January
// 1 on; none where one is unknown, or where more are needed than a shape
// holds.  A year of a rule's tail is like every other of its kind: the
// first of a kind is taken from the table, and its shape kept for the
// others.
IndexedYear Snapshot::index_year(std::int64_t year) const
{
	if (year < YearIndex::first_year || year > YearIndex::last_year)
		return years_.find(year);
	std::int64_t start = start_of_year(year);
	bool leap = is_leap_year(year);
	std::optional<std::size_t> kind = table_.alike_years_kind(year, start, leap);
	if (kind && years_.has_alike(*kind))
		return years_.fill_alike(year, start, *kind);
	return years_.fill(year, start, shape_of_year(start, leap), kind);
}

YearShape Snapshot::shape_of_year(std::int64_t start, bool leap) const
{
	YearShape shape{};
	shape.leap = leap;
	shape.seconds = (365 + leap) * static_cast<std::int32_t>(seconds_per_day);
	auto into = [&](std::int64_t t) {
		return static_cast<std::int32_t>(std::clamp<std::int64_t>(t - start, -YearShape::reach, shape.length() + YearShape::reach));
	};
	shape.days_before = days_before_less_one[leap];
	std::uint8_t n = 0;
	for (std::int64_t t = start, end = start + shape.length(); t < end;) {
		std::optional<Span> glibc_only = table_.glibc_only_segment(t);
		std::optional<Span> within = glibc_only ? glibc_only : table_.find(t);
		bool fits = within && within->start <= t && within->end > t && (n == 0 || within->start == t) &&
			    within->shift() > -YearShape::max_offset && within->shift() < YearShape::max_offset;
		if (!fits || n == YearShape::max_spans) {
			n = 0;
			break;
		}
		if (n == 0)
			shape.bound[0] = into(within->start);
		shape.offset[n] = glibc_only ? YearShape::left_to_glibc : static_cast<std::int32_t>(within->shift());
		shape.bound[++n] = into(within->end);
		t = within->end;
	}
	shape.spans = n;
	if (n == 0) {
		// Every offset but the first left as it was found: so that years
		// left alike share one shape, none but the first.
		shape.offset = {};
		shape.bound[0] = std::numeric_limits<std::int32_t>::max();
		shape.offset[0] = YearShape::left_to_glibc;
	}
	for (std::size_t k = n + 1u; k <= YearShape::max_spans; k++)
		shape.bound[k] = std::numeric_limits<std::int32_t>::max();
	return shape;
}

}  // namespace epochconv
